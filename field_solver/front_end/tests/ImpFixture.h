/*
 * Feeds .imp text to the reader through an in-memory stream and keeps the status code, the parsed
 * records and the captured console text together in one object. The constructor does the whole
 * parse, so a test only builds the object and inspects its members; the destructor frees whatever
 * the reader allocated.
 */
#pragma once

// Parses .imp text through readImpFile and owns what it produced.

#include "ErrorText.h"
#include "ImpReader.h"
#include "ImpReaderState.h"
#include "OrlaHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct ParsedImp {
    ModelSettings settings{};
    StackRecord* stack = nullptr;
    ConductorRecord* conductors = nullptr;
    int count = 0;
    MeshLayerList meshLayers{};
    double meshSize = 0;
    double unit = 0;
    orlaGCDataContainer gc{};
    char format[256] = "";
    int rc = 0;
    std::string out, err;

    explicit ParsedImp(const std::string& text, const char* outputFormat = "") {
        std::snprintf(format, sizeof format, "%s", outputFormat);
        // The stack and its three planes exist, zeroed, before the reader runs, so a plane the
        // text does not name can still show as a zeroed record rather than null.
        stack = static_cast<StackRecord*>(checkedCalloc(1, sizeof(StackRecord)));
        stack->topPlane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
        stack->substrate = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
        stack->backPlane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
        settings.solvMode = 'L';
        std::string data = text;
        FILE* f = fmemopen(data.data(), data.size(), "r");
        // Capture brackets the call, since the reader's warnings and errors go to the console
        // streams and tests match on them.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        rc = readImpFile(f, format, &settings, stack, &conductors, &count, &meshLayers, &meshSize,
                         &unit, &gc);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        std::fclose(f);
    }
    ~ParsedImp() {
        freeConductorArray(conductors, count);
        freeStackRecord(stack);
        std::free(settings.portConductor);
        std::free(settings.portNearEnd);
        std::free(settings.portFarEnd);
        std::free(meshLayers.layers);
        gcModelVectorFree(&gc);
    }
    // The raw pointers are freed in the destructor, so a copy would free them twice.
    ParsedImp(const ParsedImp&) = delete;
    ParsedImp& operator=(const ParsedImp&) = delete;
};

std::string readTextFile(const std::string& path);
