/*
 * Filters the decoded text in one pass into a buffer reserved to its size.
 */
#include "updater/DisplayText.h"

QString displayText(std::string_view networkText) {
    const QString decoded = QString::fromUtf8(networkText.data(), qsizetype(networkText.size()));
    QString shown;
    shown.reserve(decoded.size());
    for (const QChar c : decoded) {
        // Tested first: a tab is itself a control character and would be dropped.
        if (c == u'\t')
            shown += u' ';
        else if (c.category() != QChar::Other_Control)
            shown += c;
    }
    return shown;
}
