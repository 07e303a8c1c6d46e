#include "SystemText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

QString decodeSystemText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray encodeSystemText(const QString& text)
{
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

IoResult<QString> readSystemTextFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return IoError{path, u"is a folder, not a file"_s};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IoError{path, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return IoError{path, file.errorString()};
    return decodeSystemText(bytes);
}

IoStatus writeSystemTextFileAtomically(const QString& path, const QString& text)
{
    if (QFileInfo(path).isDir())
        return IoError{path, u"a folder of that name exists"_s};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return IoError{path, file.errorString()};
    const QByteArray bytes = encodeSystemText(text);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return IoError{path, reason};
    }
    if (!file.commit())
        return IoError{path, file.errorString()};
    return std::nullopt;
}
