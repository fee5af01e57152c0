#pragma once

// Metal layer names and process coefficients from a UPF technology file, and the two
// corrections they make to a conductor: the DLR/DLC layout correction and the scattering model
// of the effective conductivity.

#include "ProcessTables.h"
#include "RunRecords.h"
#include "Upf.h"

// A parameter of the first entry named entryName: section "interconnect", "header" (the name is
// not used) or any other text for the models (name and, when given, type). Found: 0 and *out
// the value, or -4 with *out unchanged for a quoted value; absent: 0 and *out = defaultValue.
int upfGetParam(const Upf* upf, const char* section, const char* entryName, const char* type,
                const char* paramName, double defaultValue, double* out);
// Metals counted by probing the interconnect entries rrm2m1, rrm3m2, ... and rrtm1m<a>.
int countUpfMetalLayers(const Upf* upf);
// The layer-name table from the UPF's conductor table, else from probing; 1 on failure.
int readUpfLayers(const char* fileName, const char* skew, const Upf* upf, int enableMimLayers);
// The scattering coefficients of every metal into table (one row per metal).
int readLayerCoefficients(LayerCoeffTable* table, const Upf* upf, bool useU);
// Metal and gap heights, conductivities and DLR/DLC into the metal table; temperature in C.
int readLayerCoefficientsAlt(DlrDlcTable* table, const Upf* upf, double temperature, bool useU);
// Parses the UPF for the skew, names the layers and fills the metal table. The parse's code, or
// -1016 when the layers cannot be named.
int readUpfStackSetup(DlrDlcTable* table, const char* fileName, const char* skew,
                      double temperature, int degResist, int enableMimLayers);
// Widens the conductor by its metal's DLC and scales its conductivity by (w + DLR) / w; -1080
// for a layer that is not a metal of the table.
int applyDlrDlc(ConductorRecord* conductor, const DlrDlcTable* table, double shrink);
// The conductor's conductivity from its metal's scattering coefficients and the root settings
// (TEMP, NEWSCATMODEL, solver name); -1080 for an unlisted layer, -1065 when its coefficients
// cannot give a conductivity (none read, a zero mean free path, tc equal to tb).
int scatteringEffectiveConductivity(ConductorRecord* conductor, double shrink);
