#include "SystemText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// The system code page. Qt takes it to be UTF-8 on every Unix; naming UTF-8 directly there selects
// Qt's fast UTF-8 path, about twice as fast as going through the system's converter on large logs.
constexpr QStringConverter::Encoding SystemEncoding =
#ifdef Q_OS_WIN
    QStringConverter::System;
#else
    QStringConverter::Utf8;
#endif

} // namespace

QString decodeSystemText(const QByteArray& bytes)
{
    QStringDecoder decoder(SystemEncoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray encodeSystemText(const QString& text)
{
    QStringEncoder encoder(SystemEncoding, QStringConverter::Flag::Stateless);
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
