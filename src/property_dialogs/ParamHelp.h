#pragma once

#include <QString>

// F1 help for a parameter. The help browser belongs to the main program; the editors reach it
// through this seam so they build and test without it.
class ParamHelpBrowser {
public:
    virtual ~ParamHelpBrowser() = default;
    // The page of the topic whose key is the name in lower case; false when there is none.
    virtual bool FindHelp(const QString& lowerCaseName, QString* page) = 0;
    // Shows the page at the help base address followed by the tail.
    virtual void InvokeUrlTail(const QString& tail) = 0;
};

// The browser in use (not owned); null means no help is shown.
void SetParamHelpBrowser(ParamHelpBrowser* browser);

// Opens the topic of the name, else the name's words joined by "+" as the page tail.
void showParamHelp(const QString& name);
