#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

IoResult<QByteArray> readWholeFile(const QString& path)
{
    if (QFileInfo(path).isDir())
        return IoError{path, u"is a folder, not a file"_s};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IoError{path, file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return IoError{path, file.errorString()};
    return bytes;
}

IoStatus writeWholeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (QFileInfo(path).isDir())
        return IoError{path, u"a folder of that name exists"_s};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return IoError{path, file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return IoError{path, reason};
    }
    if (!file.commit())
        return IoError{path, file.errorString()};
    return std::nullopt;
}
