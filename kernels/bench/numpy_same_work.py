#!/usr/bin/python3
"""The work of the large-kernel benchmark done with numpy, for a side-by-side figure on the same
machine: run it right after build/bin/zvx_large_kernel_benchmark. Needs python3-numpy
(scripts/install-deps). Prints the best of five wall times per case (three for the direct
convolutions; np.convolve runs on one thread)."""
import os
import time

# np.convolve calls the BLAS dot product once per output point; a threaded OpenBLAS wakes its
# threads for every call, which on a busy machine costs many times the work itself. One thread,
# as the direct convolution is meant to run.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402


def best_of(fn, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def pdf_convolve(n=65536):
    # Two PDFs of n points: every pair's product summed, as np.convolve does on a common grid.
    x = np.linspace(-1, 1, n)
    p1 = np.exp(-0.5 * (x / 0.25) ** 2)
    p2 = np.exp(-0.5 * ((x - 0.2) / 0.125) ** 2)
    return best_of(lambda: np.convolve(p1, p2), repeats=3)


def lattice_pdf(n, origin, step):
    # As the benchmark's latticePdf: a normal density on origin + i * step, every point positive.
    x = origin + np.arange(n) * step
    mean = origin + 0.5 * step * (n - 1)
    sigma = step * (n - 1) / 8
    return np.exp(-0.5 * ((x - mean) / sigma) ** 2) + 1e-300


def pdf_convolve_full_resolution(n=65536):
    # Two PDFs from one binning (step 1e-3, side 2 offset by 250 steps), one output per index
    # sum. np.convolve directly on the kernel's own products (side 1 divided by S1 * S2 first,
    # which makes the 1e-300 tails subnormal), on the PDFs as they are with the result scaled
    # afterwards (numpy's quickest form of the same sums), and through real FFTs.
    p1 = lattice_pdf(n, 0.0, 1e-3)
    p2 = lattice_pdf(n, 0.25, 1e-3)
    scale = 1.0 / (p1.sum() * p2.sum())
    weights = p1 * scale
    products = best_of(lambda: np.convolve(weights, p2), repeats=3)
    scaled_after = best_of(lambda: np.convolve(p1, p2) * scale, repeats=3)
    size = 1 << (2 * n - 2).bit_length()

    def by_fft():
        spectrum = np.fft.rfft(p1, size) * np.fft.rfft(p2, size)
        return np.fft.irfft(spectrum, size)[: 2 * n - 1] * scale

    return products, scaled_after, best_of(by_fft)


def bin_cumulative_pdf(points=10_000_000, breaks=10_000):
    x = -1 + 2.0 * np.arange(1, breaks + 1) / (breaks + 1)
    y = np.arange(breaks + 1) / breaks
    lo, hi = -1.5, 1.5

    def work():
        grid = np.arange(points) * ((hi - lo) / (points - 1)) + lo
        return grid, y[np.searchsorted(x, grid, side="left")]

    return best_of(work)


def value_weight_shrink(length=10_000_000, bins=10_000):
    rng = np.random.default_rng(11)
    v = rng.random(length)
    w = rng.random(length)

    def work():
        d = np.floor(v * (bins - 1) + 1.5)  # nearest bin, halves up (all values positive)
        keep = w != 0
        sums = np.bincount(d[keep].astype(np.int64), weights=w[keep])
        used = np.nonzero(sums)[0]
        return (used - 1) / (bins - 1), sums[used], d

    return best_of(work)


if __name__ == "__main__":
    print(f"pdf_convolve 65536 x 65536 pairs: {pdf_convolve() * 1e3:.0f} ms")
    products, scaled_after, fft = pdf_convolve_full_resolution()
    print(f"pdf_convolve full resolution 65536 x 65536 pairs, 131071 bins: np.convolve "
          f"{products * 1e3:.0f} ms on the kernel's products, {scaled_after * 1e3:.0f} ms scaled "
          f"afterwards; rfft/irfft {fft * 1e3:.0f} ms")
    print(f"bin_cumulative_pdf 1e7 points, 1e4 breakpoints: {bin_cumulative_pdf() * 1e3:.0f} ms")
    print(f"value_weight_shrink 1e7 values, 1e4 bins: {value_weight_shrink() * 1e3:.0f} ms")
