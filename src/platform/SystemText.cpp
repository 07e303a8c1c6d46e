#include "SystemText.h"

#include "platform/WholeFile.h"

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
    const IoResult<QByteArray> bytes = readWholeFile(path);
    if (!bytes.ok())
        return bytes.error();
    return decodeSystemText(bytes.value());
}

IoStatus writeSystemTextFileAtomically(const QString& path, const QString& text)
{
    return writeWholeFileAtomically(path, encodeSystemText(text));
}
