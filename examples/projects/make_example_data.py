#!/usr/bin/env python3
"""Writes the example data files beside this script: the trace models the short link names and
a CTLE table. Run it again after changing the models; the files are committed.

Trace model: a coupled pair of single-ended 50-ohm striplines in FR-4-like laminate, ports 1
and 2 at the near end, 3 and 4 at the far end (the short link's TX and RX IL ports).
  loss  alpha(f) = a_c * sqrt(f) + a_d * f   [dB/mm], f in GHz: conductor (skin effect) and
        dielectric (loss tangent) terms, 0.053 dB/mm at 10 GHz (about 1.35 dB/inch);
  delay tau = sqrt(eps_eff) / c = 6.5 ps/mm (eps_eff = 3.8);
  far-end coupling grows with frequency and length, near-end coupling saturates after the
  coupled length's round trip; return loss stays below -26 dB. Every column keeps
  sum |S_ij|^2 < 1 (passive).
CTLE table: H(s) = A_dc (1 + s/w_z) / ((1 + s/w_p1)(1 + s/w_p2)) with w_p1 = 2*pi*12 GHz,
w_p2 = 2*pi*25 GHz and three peaking settings (DC gain 0.5, 0.35, 0.25 with the zero at 3, 2.5,
2 GHz), as frequency, then real and imaginary part per peaking index.
"""
import cmath
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
A_C, A_D = 0.008, 0.0028          # dB/mm/sqrt(GHz), dB/mm/GHz
TAU = 6.5e-3                      # ns/mm
FREQS = [0.01] + [round(0.1 * k, 2) for k in range(1, 401)]   # GHz, up to 40 GHz


def trace_matrix(f, length):
    loss_db = (A_C * math.sqrt(f) + A_D * f) * length
    phase = -2 * math.pi * f * TAU * length
    thru = 10 ** (-loss_db / 20) * cmath.exp(1j * phase)
    fext = 0.015 * (f / 10.0) * (length / 100.0) * thru * cmath.exp(1j * math.pi / 2)
    next_ = 0.02 * (1 - math.exp(-f / 3.0)) * cmath.exp(1j * phase / 2)
    refl = 0.045 * math.sin(math.pi * f * TAU * length) * (f / (f + 2.0)) * cmath.exp(1j * phase / 2)
    s = [[0j] * 4 for _ in range(4)]
    for p in range(4):
        s[p][p] = refl
    for a, b in ((0, 2), (1, 3)):          # through paths 1-3 and 2-4
        s[a][b] = s[b][a] = thru
    for a, b in ((0, 1), (2, 3)):          # near-end coupling
        s[a][b] = s[b][a] = next_
    for a, b in ((0, 3), (1, 2)):          # far-end coupling
        s[a][b] = s[b][a] = fext
    for column in range(4):
        assert sum(abs(s[row][column]) ** 2 for row in range(4)) < 1.0
    return s


def write_trace(length):
    path = os.path.join(HERE, "channels", "trace_%dmm.s4p" % length)
    with open(path, "w") as out:
        out.write("! Coupled stripline pair, %d mm: written by make_example_data.py\n" % length)
        out.write("! ports 1,2 near end; 3,4 far end (1-3 and 2-4 through)\n")
        out.write("# GHz S RI R 50\n")
        for f in FREQS:
            s = trace_matrix(f, length)
            for row in range(4):
                values = " ".join("% .6e % .6e" % (v.real, v.imag) for v in s[row])
                out.write(("%-7g " % f if row == 0 else " " * 8) + values + "\n")


def write_ctle():
    settings = [(0.5, 3.0), (0.35, 2.5), (0.25, 2.0)]   # DC gain, zero (GHz)
    path = os.path.join(HERE, "models", "rx_ctle_table.csv")
    with open(path, "w") as out:
        header = ["frequency"]
        for k in range(1, len(settings) + 1):
            header += ["re%d" % k, "im%d" % k]
        out.write(",".join(header) + "\n")
        for f in FREQS:
            s = 2j * math.pi * f * 1e9
            fields = ["%.6g" % (f * 1e9)]
            for gain, zero in settings:
                h = gain * (1 + s / (2 * math.pi * zero * 1e9)) / (
                    (1 + s / (2 * math.pi * 12e9)) * (1 + s / (2 * math.pi * 25e9)))
                fields += ["%.6e" % h.real, "%.6e" % h.imag]
            out.write(",".join(fields) + "\n")


if __name__ == "__main__":
    for length in (50, 100, 150):
        write_trace(length)
    write_ctle()
