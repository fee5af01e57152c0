// A host array: numeric (real or complex), char, struct or cell, column-major.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zorvic/zv.h"

namespace zorvic {

class ZORVIC_API Array {
public:
    // Zero-filled numeric or char array; throws HostError when the block cannot be had.
    static std::unique_ptr<Array> numeric(zvClassID classId, std::vector<size_t> dims,
                                          zvComplexity complexity = zvREAL);
    static std::unique_ptr<Array> doubleMatrix(size_t m, size_t n,
                                               zvComplexity complexity = zvREAL);
    // Column-major values, m rows.
    static std::unique_ptr<Array> doubleMatrix(size_t m, size_t n,
                                               const std::vector<double>& values);
    static std::unique_ptr<Array> doubleScalar(double value);
    static std::unique_ptr<Array> string(const std::string& text);
    static std::unique_ptr<Array> structArray(std::vector<size_t> dims,
                                              std::vector<std::string> fieldNames);
    static std::unique_ptr<Array> cellMatrix(size_t m, size_t n);

    ~Array();
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Deep copy: new data blocks, new field and cell values.
    std::unique_ptr<Array> duplicate() const;
    // A second host variable on the same data blocks, as after an assignment in a script.
    std::unique_ptr<Array> share() const;
    bool sharesDataWith(const Array& other) const;

    zvClassID classId() const { return classId_; }
    bool isComplex() const { return static_cast<bool>(imag_); }
    size_t rows() const { return dims_.empty() ? 0 : dims_[0]; }
    size_t cols() const;
    size_t numberOfElements() const;
    const std::vector<size_t>& dims() const { return dims_; }
    size_t elementSize() const;

    void* realData() const { return real_.get(); }
    void* imagData() const { return imag_.get(); }
    double* pr() const { return static_cast<double*>(real_.get()); }
    std::vector<double> values() const;  // double arrays only
    double scalar() const;               // first element as a double, 0 when empty
    std::string text() const;            // char arrays only, column order

    // Takes over a block from malloc as the real data.
    void adoptRealData(void* block);
    void setDimensions(std::vector<size_t> dims);

    int fieldNumber(const std::string& name) const;  // -1 when absent
    Array* field(size_t index, const std::string& name) const;
    bool setField(size_t index, const std::string& name, std::unique_ptr<Array> value);
    Array* cell(size_t index) const;
    bool setCell(size_t index, std::unique_ptr<Array> value);

private:
    Array(zvClassID classId, std::vector<size_t> dims);

    zvClassID classId_;
    std::vector<size_t> dims_;
    std::shared_ptr<void> real_;
    std::shared_ptr<void> imag_;
    std::vector<std::string> fieldNames_;
    // Struct: element e, field f at e * fieldNames_.size() + f. Cell: one per element.
    std::vector<std::unique_ptr<Array>> members_;
};

}  // namespace zorvic
