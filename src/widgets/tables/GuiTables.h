#pragma once

// Constant tables of names and defaults read by the window, the editors and the channel
// builder. Widget free, so headless code and tests can read them too.

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace harlo {

// "analytical", "PDA", "approximate BER", "empirical", "enhanced analytical".
const QStringList& SignalingMethods();
// "analytical", "empirical" and two empty texts.
const QStringList& ClockingMethods();
// "Clocking simulation method", "Signaling simulation method".
const QStringList& MethodParameterNames();

// The channel builder's work-folder options: labels and their project keys, same positions.
const QStringList& WorkFolderLabels();
const QStringList& WorkFolderKeys();

// Name and default of each entry of a new AMI "Veldra section", in order.
const std::vector<QPair<QString, QString>>& VeldraSectionDefaults();

// Channel-synthesis option name -> description, in character-code order of the names.
const QMap<QString, QString>& SynthesisOptionDescriptions();

// A channel-synthesis option taken from a project parameter (component empty: any component).
struct SynthesisProjectOption {
    QString component;
    int guiIndex;
    QString optionName;
};
const std::vector<SynthesisProjectOption>& SynthesisProjectOptions();

// "Off", "Open", "Short", "Value".
const QStringList& TerminationChoices();

// Held while the categorical-translation CSV file is read; created once, never destroyed.
std::mutex& CategoricalCsvMutex();

}  // namespace harlo
