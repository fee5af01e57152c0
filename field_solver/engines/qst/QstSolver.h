#pragma once

// The QST quasi-static partial-impedance solver: R and L of the signal groups with group 0 as
// the return, including skin and proximity effect, in the run's result holders (R ohm/cm,
// L nH/cm).

struct RlgcResult;

// Volume flow: R and L at the settings' freqBeg into low, R at f2 (unless topR is false, when
// the caller takes it from the surface flow) and the external L into high, C and G of the SFEM
// steps into both. 0 or a negative code (kQstFatal: message printed, the run ends with status 1).
int qstPartialImpedance(RlgcResult* low, RlgcResult* high, double f2, bool topR = true);
// Volume flow at one frequency: R and L at f of every group into result, nothing else solved.
int qstVolumeImpedance(RlgcResult* result, double f);
// Surface flow: R and L at f (ORLA_QST_FREQ overrides) into result.
int qstFillMatrix(RlgcResult* result, double f);
// Whether the surface flow's dense system at f fits what the run can take, counted before any
// solve: 0, or -1002 with the sizes said on standard error.
int qstSurfaceFits(double f);

// The surface flow's R and L at the settings' freqEnd into high: the two-frequency flow's
// high-frequency R (the program puts both flows into that flow).
int qstFillAtTop(RlgcResult* high);
