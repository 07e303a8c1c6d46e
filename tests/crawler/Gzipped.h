#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <zlib.h>

#include <vector>

// Compressed bodies for the engine's tests, as a server sends them.

// The pieces one after another, gzipped as one member, a piece at a time so that a bomb of many
// megabytes is never held uncompressed.
inline QByteArray gzipped(const std::vector<QByteArrayView>& pieces)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2 failed");
    QByteArray out;
    std::vector<char> buffer(64 * 1024);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int flush = i + 1 == pieces.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[i].data()));
        stream.avail_in = uInt(pieces[i].size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            if (deflate(&stream, flush) == Z_STREAM_ERROR)
                qFatal("deflate failed");
            out.append(buffer.data(), qsizetype(buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

inline QByteArray gzipped(const QByteArray& data)
{
    return gzipped(std::vector<QByteArrayView>{data});
}
