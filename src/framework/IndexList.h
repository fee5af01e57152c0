#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A list of integer indices written in bracket notation, e.g. "[1 3 5:8]", with ranges
// expanded and sorted ascending (duplicates kept).
class IndexList {
public:
    // Throws std::invalid_argument on a token that is neither an integer nor a range of two.
    explicit IndexList(const QString& text);

    const QString& text() const { return text_; }
    const std::vector<int>& indices() const { return indices_; }
    QStringList toStringList() const;

private:
    QString text_;
    std::vector<int> indices_;
};
