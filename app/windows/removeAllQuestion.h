#pragma once
// The question before every photo leaves the to-do list.
class QWidget;

namespace glimora {

// A warning box with Yes and No; true on Yes.
bool askRemoveAllPhotos(QWidget* parent);

}  // namespace glimora
