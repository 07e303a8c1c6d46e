/*
 * Formats an IoError as one text, path first, then reason.
 */
#include "IoError.h"

#include <QDir>

QString IoError::describe() const
{
    return QDir::toNativeSeparators(path) + u": " + reason;
}
