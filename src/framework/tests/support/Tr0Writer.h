/*
 * Builds .tr0 images in memory or on a device, so tests can make well-formed files and then damage
 * them. MakeTr0 is the usual way in: it writes the header, cuts the values into blocks and returns
 * the bytes. Tr0Writer does the framing, where header and data blocks alike are four integers, a
 * payload, and the payload size repeated. Integers and values go through PutWord, so one flag sets
 * the byte order of the whole file.
 */
#pragma once

// Writes .tr0 files in the layout the transient reader expects, for fixtures and benchmarks.
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace harlo::testing {

struct Tr0Header {
    QByteArray postVersion = "9007";
    // The defaults agree with each other: two names for countA + countB = 2. Nothing checks this,
    // so a test that changes one must change the other, unless it wants a mismatch.
    QByteArray names = "TIME v(out)";  // the name section, separated by blanks
    int countA = 2;                    // the column count is countA + countB
    int countB = 0;
    int countC = 0;
    int sweep = 0;
    int firstBlockSize = 0;  // > 0 splits the header text into two blocks after this many bytes
};

class Tr0Writer {
public:
    Tr0Writer(QIODevice& out, bool bigEndian) : out_(out), bigEndian_(bigEndian) {}

    static constexpr double kEndValue = 1e30;

    // The header text: fixed fields, one 8-character field per column, names, end marker.
    static QByteArray HeaderText(const Tr0Header& header) {
        // The count is padded to eight digits and stored in two halves, the low four digits first
        // and the high four after countC. With countA = 12345 the padded text is "00012345", so
        // "2345" opens the header and "0001" follows the other two counts.
        const QByteArray a = QByteArray::number(header.countA).rightJustified(8, '0');
        QByteArray text;
        text += a.mid(4, 4);
        text += QByteArray::number(header.countB).rightJustified(4, '0');
        text += QByteArray::number(header.countC).rightJustified(4, '0');
        text += a.mid(0, 4);
        // The last argument cuts a longer version to 8 characters. Without it the fields behind
        // would shift, and the column fields would no longer begin at offset 264.
        text += header.postVersion.leftJustified(8, ' ', true);
        text += QByteArray("step response").leftJustified(64, ' ');
        text += QByteArray("12/16/2026").leftJustified(10, ' ');
        text += QByteArray("20:00:00").leftJustified(14, ' ');
        text += QByteArray("fixture").leftJustified(72, ' ');
        text += QByteArray::number(header.sweep).rightJustified(80, ' ');
        for (int c = 0; c < header.countA + header.countB; ++c) text += "1       ";
        text += header.names;
        text += " $&%#    ";
        return text;
    }

    void WriteHeader(const Tr0Header& header) {
        const QByteArray text = HeaderText(header);
        if (header.firstBlockSize > 0) {
            WriteHeaderBlock(text.left(header.firstBlockSize));
            // A firstBlockSize at or beyond the text length leaves nothing for this call, which
            // then writes a block with a payload of 0 bytes.
            WriteHeaderBlock(text.mid(header.firstBlockSize));
        } else {
            WriteHeaderBlock(text);
        }
    }

    void WriteHeaderBlock(const QByteArray& payload) {
        WriteInts({4, 0, 4, static_cast<qint32>(payload.size())});
        out_.write(payload);
        WriteInts({static_cast<qint32>(payload.size())});
    }

    // One data block of single (4-byte) or double (8-byte) values.
    void WriteDataBlock(const std::vector<double>& values, bool doublePrecision) {
        const int width = doublePrecision ? 8 : 4;
        // Three doubles give 24 bytes: the block is 4, 3, 4, 24, then the payload, then 24 again,
        // 44 bytes in all.
        const auto bytes = static_cast<qint32>(values.size() * width);
        WriteInts({4, static_cast<qint32>(values.size()), 4, bytes});
        QByteArray block(bytes, '\0');
        char* at = block.data();
        for (double value : values) {
            if (doublePrecision) {
                quint64 word;
                std::memcpy(&word, &value, 8);
                PutWord(at, word);
            } else {
                const float single = static_cast<float>(value);
                quint32 word;
                std::memcpy(&word, &single, 4);
                PutWord(at, word);
            }
            at += width;
        }
        out_.write(block);
        WriteInts({bytes});
    }

    void WriteInts(std::initializer_list<qint32> values) {
        for (qint32 value : values) {
            char bytes[4];
            PutWord(bytes, static_cast<quint32>(value));
            out_.write(bytes, 4);
        }
    }

private:
    // The width written follows from Word: 4 bytes for quint32, 8 for quint64. The caller provides
    // that much room at the target, which need not be aligned.
    template <typename Word>
    void PutWord(char* at, Word word) const {
        if (bigEndian_) {
            qToBigEndian(word, at);
        } else {
            qToLittleEndian(word, at);
        }
    }

    // Held by reference: the device must be open for writing and outlive the writer.
    QIODevice& out_;
    bool bigEndian_;
};

// A whole file: the header, then the values (the end value appended when asked) in blocks.
inline QByteArray MakeTr0(const Tr0Header& header, std::vector<double> values, bool bigEndian,
                          bool appendEndValue = true, int valuesPerBlock = 1024) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Tr0Writer writer(buffer, bigEndian);
    writer.WriteHeader(header);
    if (appendEndValue) values.push_back(Tr0Writer::kEndValue);
    // The version text alone selects the value width, so header and data cannot disagree; the
    // default "9007" gives 4-byte values.
    const bool doublePrecision = header.postVersion.contains("2001");
    // valuesPerBlock must be positive, as it is the loop's stride. With 1024, 2500 values and the
    // end value make blocks of 1024, 1024 and 453.
    for (size_t at = 0; at < values.size(); at += valuesPerBlock) {
        const size_t end = std::min(values.size(), at + valuesPerBlock);
        writer.WriteDataBlock(std::vector<double>(values.begin() + at, values.begin() + end),
                              doublePrecision);
    }
    return buffer.data();
}

// Overwrites one 32-bit integer of a file image.
inline void PutInt(QByteArray& bytes, int offset, qint32 value, bool bigEndian) {
    // The offset is not checked and must leave four bytes in the array. Offset 12, for example,
    // holds the payload size of the first header block.
    if (bigEndian) {
        qToBigEndian(value, bytes.data() + offset);
    } else {
        qToLittleEndian(value, bytes.data() + offset);
    }
}

}  // namespace harlo::testing
