#pragma once

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <type_traits>

namespace harlo {

// Reads the 32-bit integers, raw bytes and IEEE values of a .tr0 file in either byte order.
// Like a data stream, it remembers the first short read and reports it through Ok().
class Tr0RecordStream {
public:
    explicit Tr0RecordStream(QFile& file) : file_(file) {}

    bool Ok() const { return ok_; }
    bool BigEndian() const { return bigEndian_; }

    // Starts again from the first byte, reading in the given byte order.
    void Restart(bool bigEndian) {
        bigEndian_ = bigEndian;
        ok_ = file_.seek(0);
    }

    qint64 Size() const { return file_.size(); }
    qint64 Remaining() const { return file_.size() - file_.pos(); }

    // Reads up to count integers; returns how many arrived whole.
    int ReadInts(qint32* out, int count) {
        unsigned char bytes[16];
        int done = 0;
        while (done < count) {
            if (!ok_ || file_.read(reinterpret_cast<char*>(bytes), 4) != 4) {
                ok_ = false;
                break;
            }
            out[done++] =
                bigEndian_ ? qFromBigEndian<qint32>(bytes) : qFromLittleEndian<qint32>(bytes);
        }
        return done;
    }

    QByteArray ReadBytes(qint64 count) {
        if (!ok_) return {};
        QByteArray bytes = file_.read(count);
        if (bytes.size() < count) ok_ = false;
        return bytes;
    }

    // Reads up to count values of type T (float or double) into out; returns how many arrived.
    template <typename T>
    qint64 ReadValues(T* out, qint64 count) {
        static_assert(std::is_floating_point<T>::value, "IEEE values only");
        if (!ok_) return 0;
        const qint64 wanted = count * qint64(sizeof(T));
        const qint64 got = file_.read(reinterpret_cast<char*>(out), wanted);
        if (got < wanted) ok_ = false;
        const qint64 values = got > 0 ? got / qint64(sizeof(T)) : 0;
        if (bigEndian_ != (QSysInfo::ByteOrder == QSysInfo::BigEndian)) SwapBytes(out, values);
        return values;
    }

private:
    template <typename T>
    static void SwapBytes(T* values, qint64 count) {
        using Word = std::conditional_t<sizeof(T) == 4, quint32, quint64>;
        for (qint64 i = 0; i < count; ++i) {
            Word word;
            std::memcpy(&word, values + i, sizeof(T));
            word = qbswap(word);
            std::memcpy(values + i, &word, sizeof(T));
        }
    }

    QFile& file_;
    bool bigEndian_ = false;
    bool ok_ = true;
};

}  // namespace harlo
