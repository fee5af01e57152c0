#pragma once

// The kernel of the QST diffusion rows: K(t) = ker(t) - j kei(t), the Kelvin functions of order
// zero, with K'(t) = ker'(t) - j kei'(t), their integral from 0, and the Gauss-Legendre rules of
// the panel integrals.

#include <complex>

struct QstKelvin {
    double ker, kei, kerPrime, keiPrime;
};
// Order-zero Kelvin functions and derivatives for t > 0: power series below 10, asymptotic
// expansion from 10 on.
QstKelvin qstKelvin(double t);
// K and K'; both 0 from t = 50 on.
std::complex<double> qstKernel(double t);
std::complex<double> qstKernelPrime(double t);
// Both at once, from one evaluation of the Kelvin functions.
void qstKernelBoth(double t, std::complex<double>* k, std::complex<double>* kPrime);
// Integral of K from 0 to x.
std::complex<double> qstKernelIntegral(double x);

// Gauss-Legendre rule of n points on [-1, 1].
struct QstGaussRule {
    int n;
    const double* nodes;
    const double* weights;
};
QstGaussRule qstGauss32();
QstGaussRule qstGauss20();
QstGaussRule qstGauss4();
