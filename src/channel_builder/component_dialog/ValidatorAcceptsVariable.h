/*
 * Lets a number entry take a "%name%" reference in place of a number, by checking for a leading
 * percent sign before handing the text to the base validator.
 */
#pragma once

#include <QDoubleValidator>
#include <QIntValidator>

// A number validator that also accepts a split-variable reference "%name%".
template <class T>
class ValidatorAcceptsVariable : public T {
public:
    using T::T;
    ~ValidatorAcceptsVariable() override = default;

    QValidator::State validate(QString& input, int& pos) const override {
        if (!input.isEmpty() && input.at(0) == QLatin1Char('%')) {
            // More than two characters are required, so "%%" with nothing between the signs stays
            // unfinished.
            return input.size() > 2 && input.endsWith(QLatin1Char('%')) ? QValidator::Acceptable
                                                                        : QValidator::Intermediate;
        }
        return T::validate(input, pos);
    }
};
