#!/usr/bin/env python3
"""Writes the example KESTR case beside this script: a DDR data byte lane (victim DQ0 with the
aggressors DQ1 and DQ2, at the receiver pin and at two further loads), its step responses, a
platform file, the project kestr_link.harlo (the short link with the case in its KESTR section)
and the result files a KESTR run leaves in kestr/results, so the result table, the BER plots
and the report can be seen without an engine. Run it again after changing the models; the files
are committed.

Step responses (kestr/dq_byte0_steps.csv, 10 ps steps over 2 ns): a Gaussian-edged step into
the victim, 20-80 % rise 45 ps at the pin, each further load 60 ps later, slower and with a small
reflection ripple; far-end crosstalk of the aggressors as a scaled derivative of their edge.

Results of one load (node = receiver pin, load 1, load 2), eye centred at 0 UI, 0 V:
  timing   dual-Dirac jitter, deterministic DJ pk-pk and random RJ rms around the crossings at
           +-0.5 UI: BER_t(t) = rho * [Q((t - tl)/RJ) + Q((tr - t)/RJ)], tl = -0.5 + DJ/2,
           tr = 0.5 - DJ/2, rho = 0.5 (transition density);
  voltage  inner eye level mu(t) = A cos(pi t / (1 - DJ)) (peak distortion, closes at tl, tr)
           and Gaussian noise sigma: BER_v(t, v) = [Q((mu - v)/sigma) + Q((mu + v)/sigma)] / 2;
  BER      min(0.5, BER_t + BER_v), periodic in t with 1 UI.
The measurements are read off the same model at BER 1e-12: EYE_WIDTH (UI, at 0 V), EYE_HEIGHT
(V, at the eye centre) and TJ = DJ + 2 Q(1e-12) RJ (UI). The case's limits (minimum width
0.45 UI, minimum height 0.08 V, TJ at most 0.55 UI) pass the pin and load 1 and fail load 2.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KESTR = os.path.join(HERE, "kestr")
RESULTS = os.path.join(KESTR, "results")
BUS, GROUP = "DDR5 channel A", "DQ byte 0"
TARGET = 1e-12
Q_TARGET = 7.034487          # Q(x) = 1e-12
# Per load: half eye A (V), noise sigma (V), DJ pk-pk (UI), RJ rms (UI).
LOADS = [(0.125, 0.0060, 0.22, 0.012),
         (0.105, 0.0065, 0.27, 0.014),
         (0.085, 0.0075, 0.34, 0.016)]
LIMITS = "[0.45 0.08 NaN 0.55]"    # EYE_WIDTH, EYE_HEIGHT, (not asked for), TJ
SIGNS = "[-1 -1 0 1]"             # minimum, minimum, none, maximum
NX, NY = 65, 61                   # BER matrix: -1..1 UI, -0.2..0.2 V


def q(x):
    return 0.5 * math.erfc(x / math.sqrt(2.0))


def ber(t, v, load):
    a, sigma, dj, rj = load
    t = (t + 0.5) % 1.0 - 0.5                      # the neighbour eyes repeat every UI
    tl, tr = -0.5 + dj / 2, 0.5 - dj / 2
    timing = 0.5 * (q((t - tl) / rj) + q((tr - t) / rj))
    mu = a * math.cos(math.pi * t / (1.0 - dj))
    voltage = 0.5 * (q((mu - v) / sigma) + q((mu + v) / sigma))
    return min(0.5, timing + voltage)


def open_range(f, lo, hi, steps=20000):
    """Length of the span of [lo, hi] around 0 where f stays at or below the target."""
    xs = [lo + (hi - lo) * k / steps for k in range(steps + 1)]
    inside = [x for x in xs if f(x) <= TARGET]
    return (max(inside) - min(inside)) if inside else 0.0


def measurements(load):
    a, sigma, dj, rj = load
    width = open_range(lambda t: ber(t, 0.0, load), -0.5, 0.5)
    height = open_range(lambda v: ber(0.0, v, load), -a, a)
    tj = dj + 2 * Q_TARGET * rj
    return width, height, tj


def step(t, delay, rise, final, ripple=0.0):
    sigma = rise / 1.683                            # 20-80 % of a Gaussian edge
    edge = 0.5 * (1 + math.erf((t - delay) / (math.sqrt(2) * sigma)))
    late = t - delay - 0.05
    ring = ripple * math.exp(-late / 0.15) * math.sin(2 * math.pi * late / 0.2) if late > 0 else 0.0
    return final * edge + ring * edge


def edge_rate(t, delay, rise):
    sigma = rise / 1.683
    return math.exp(-((t - delay) / sigma) ** 2 / 2) / (sigma * math.sqrt(2 * math.pi))


def clean(value):
    return value if abs(value) >= 1e-9 else 0.0


def write_steps():
    names, columns = [], []
    for load, suffix in enumerate(("", "_L1", "_L2")):
        delay, rise = 0.3 + 0.06 * load, 0.045 + 0.015 * load   # ns
        names.append("DQ0" + suffix)
        columns.append(lambda t, d=delay, r=rise, k=load: step(t, d, r, 0.8, 0.02 * k))
        for aggressor, gain in (("DQ1", 0.03), ("DQ2", -0.02)):
            names.append(aggressor + suffix)
            columns.append(lambda t, d=delay, r=rise, g=gain: g * r * edge_rate(t, d, r))
    order = sorted(range(len(names)), key=lambda i: (names[i][:3], names[i]))
    with open(os.path.join(KESTR, "dq_byte0_steps.csv"), "w") as out:
        out.write(",".join(["time"] + [names[i] for i in order]) + "\n")
        for k in range(201):
            t = 0.01 * k                             # ns
            out.write(",".join(["%.4e" % (t * 1e-9)] +
                               ["%.6e" % clean(columns[i](t)) for i in order]) + "\n")


def case_lines(alias_path):
    return ["ALIAS dq_byte0_steps.csv " + alias_path,
            "UI 2.0833e-10",
            "BER_LEVELS -12 -15",
            "CALC_BER",
            "OUT_FILE results/out_file",
            "ISI dq_byte0_steps.csv DQ0 PHASE_OFFSET=0 PAT=PDA",
            "XTALK1 dq_byte0_steps.csv DQ1 PHASE_OFFSET=0 PAT=PDA",
            "XTALK2 dq_byte0_steps.csv DQ2 PHASE_OFFSET=0.5 PAT=PDA",
            "M_ISI DQ0_L1 DQ0_L2",
            "M_XTALK1 DQ1_L1 DQ1_L2",
            "M_XTALK2 DQ2_L1 DQ2_L2",
            "DFE_TAP_LOCS 1 2",
            "DFE_START -0.05 -0.03",
            "DFE_END 0.05 0.03",
            "DFE_STEPS 0.005 0.005"]


def grp_xml(lines, indent, name=None):
    pad = " " * indent
    out = [pad + "<grp>"]
    if name:
        out.append(pad + " <name>%s</name>" % name)
    out += [pad + " <cfg>%s</cfg>" % line for line in lines]
    out += [pad + " <eye_pass_fail>%s</eye_pass_fail>" % LIMITS,
            pad + " <eye_pass_fail_sign>%s</eye_pass_fail_sign>" % SIGNS,
            pad + " <use_same_files>0</use_same_files>",
            pad + "</grp>"]
    return "\n".join(out)


def write_platform():
    with open(os.path.join(KESTR, "ddr_platform.xml"), "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<tech>\n <bus>\n')
        out.write("  <name>%s</name>\n" % BUS)
        out.write(grp_xml(case_lines("dq_byte0_steps.csv"), 2, GROUP) + "\n")
        out.write(" </bus>\n</tech>\n")


def write_project():
    with open(os.path.join(HERE, "short_link.harlo")) as source:
        link = source.read()
    lines = case_lines("kestr/dq_byte0_steps.csv")
    lines[lines.index("OUT_FILE results/out_file")] = "OUT_FILE kestr/results/out_file"
    section = (' <PELIX version="5.0">\n'
               '  <settings bus="%s" signal="%s" platform_file="kestr/ddr_platform.xml"/>\n'
               % (BUS, GROUP) + grp_xml(lines, 2) + "\n </PELIX>\n")
    with open(os.path.join(HERE, "kestr_link.harlo"), "w") as out:
        out.write(link.replace("</HARLO>", section + "</HARLO>"))


def write_results():
    # Measurements, one line per load, in the order of the requested limits.
    with open(os.path.join(RESULTS, "out_file_ber_meas.dat"), "w") as out:
        out.write("EYE_WIDTH,EYE_HEIGHT,TJ\n")
        for load in LOADS:
            out.write("%.4f,%.4f,%.4f\n" % measurements(load))
    # Eye reference voltages over 0..2 (drawn as -1..1 UI): PDA inner eye, OS/US outer eye.
    header = ["x"] + ["%s%d" % (n, k) for k in range(len(LOADS)) for n in ("up", "dn")]
    pda = open(os.path.join(RESULTS, "out_file.eye_Vref.dat"), "w")
    osus = open(os.path.join(RESULTS, "out_file.OS_US.eye_Vref.dat"), "w")
    for out in (pda, osus):
        out.write(",".join(header) + "\n")
    for k in range(129):
        x = 2.0 * k / 128
        t = (x - 1.0 + 0.5) % 1.0 - 0.5
        inner, outer = ["%.4f" % x], ["%.4f" % x]
        for a, sigma, dj, rj in LOADS:
            mu = a * math.cos(math.pi * t / (1.0 - dj))
            top = a * (1.35 + 0.1 * math.cos(2 * math.pi * t))
            inner += ["%.5f" % mu, "%.5f" % -mu]
            outer += ["%.5f" % top, "%.5f" % -top]
        pda.write(",".join(inner) + "\n")
        osus.write(",".join(outer) + "\n")
    pda.close()
    osus.close()
    # BER matrices: axes as text, values as little-endian doubles, x-major.
    xs = [-1.0 + 2.0 * i / (NX - 1) for i in range(NX)]
    ys = [-0.2 + 0.4 * j / (NY - 1) for j in range(NY)]
    for number, load in enumerate(LOADS, start=1):
        base = os.path.join(RESULTS, "out_file_ber_mat_load_%d" % number)
        with open(base + ".dat", "w") as out:
            out.write("%d\n%d\n" % (NX, NY))
            out.write(",".join("%.6g" % x for x in xs) + "\n")
            out.write(",".join("%.6g" % y for y in ys) + "\n")
        with open(base + ".bin", "wb") as out:
            for x in xs:
                out.write(struct.pack("<%dd" % NY, *(ber(x, y, load) for y in ys)))


if __name__ == "__main__":
    os.makedirs(RESULTS, exist_ok=True)
    write_steps()
    write_platform()
    write_project()
    write_results()
    for name, load in zip(("pin", "load 1", "load 2"), LOADS):
        print("%-6s width %.3f UI  height %.4f V  TJ %.3f UI" % ((name,) + measurements(load)))
