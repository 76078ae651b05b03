#pragma once
// Text from the network made fit to show: decoded as UTF-8 (bad bytes
// become U+FFFD), a tab shown as a blank, every other control character
// dropped. Widgets show it as plain text, never as rich text.
#include <QString>
#include <string_view>

QString displayText(std::string_view networkText);
