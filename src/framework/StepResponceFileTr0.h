#pragma once

#include "framework/StepResponceFileCsv.h"

namespace harlo {

class Tr0RecordStream;

// Step response from the binary transient output of HSPICE (.tr0), little- or big-endian.
// Column 0 is time, the others are the signals in the order of the header's names.
class StepResponceFileTr0 : public StepResponceFileCsv {
public:
    StepResponceFileTr0(std::shared_ptr<Logger> logger, QString path);
    ~StepResponceFileTr0() override;

    bool Parse(bool flag, ParseCallback callback) override;
    bool ParseHeader(bool flag, ParseCallback callback) override;
    void Clear() override;

private:
    bool ReadHeaderBlocks(Tr0RecordStream& stream);
    bool ReadDataBlocks(Tr0RecordStream& stream);
    template <typename T>
    bool ReadColumns(Tr0RecordStream& stream);
    void TakeFirstBlockFields(const QByteArray& payload);
    bool ReportCorrupted(int previousState);

    // Fields of the first header block.
    QString postVersion_;
    QString title_;
    QString date_;
    QString time_;
    QString textField_;
    // Counts of the header: A and B make up the column count V; S > 0 marks swept data.
    int countA_ = 0;
    int countB_ = 0;
    int sweep_ = 0;
    int countC_ = 0;
    int columns_ = 0;
    QStringList headerNames_;
    QByteArray lastBlockEnd_;  // last 8 characters of the latest header block
};

}  // namespace harlo
