#pragma once

#include "channel_builder/CbRunSettings.h"
#include "framework/Logger.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace harlo {
class SplitVariablesTable;
}

namespace cb_data {

// Answers of the channel checks: the smallest answer of the members is the container's.
constexpr int kCheckFailed = 0;
constexpr int kCheckUnreachable = 1;  // accepted, its files out of reach from this host
constexpr int kCheckPassed = 2;

// One element of a channel's cascade list. Every attribute read is kept, so attributes that
// only the canvas or a dialog knows survive a pass through the model.
class CBComponent {
public:
    using Attributes = std::map<QString, QString>;
    using Logger = std::shared_ptr<harlo::Logger>;

    virtual ~CBComponent() = default;

    virtual int Validate(const CbRunSettings& settings, const Logger& logger) = 0;
    // Every attribute read (in name order), then the named fields, empty ones included.
    virtual QDomElement ToDom(QDomDocument& document);
    virtual bool ResolvePaths(const CbRunSettings&, const Logger&) { return true; }
    virtual bool ReplaceSplitVariables(const CbRunSettings&, int /*split*/,
                                       const harlo::SplitVariablesTable*, const Logger&) {
        return true;
    }

    // Fills the attribute map and the named fields from an element; `mult` defaults to "1".
    void Read(const QDomElement& element);

    QString type;
    Attributes attributes;

protected:
    using Field = std::pair<const char*, QString*>;
    // Element tag and the named fields in the order they are written.
    virtual QString Tag() const = 0;
    virtual std::vector<Field> Fields() = 0;
};

class CBLink : public CBComponent {
public:
    int Validate(const CbRunSettings& settings, const Logger& logger) override;

    QString from_column;
    QString port_mapping;
    QString to_row;
    QString from_row;
    QString to_column;

protected:
    QString Tag() const override { return QStringLiteral("Link"); }
    std::vector<Field> Fields() override;
};

// A source or a sink: one cell and the ports it uses on its one side.
class CBTerminal : public CBComponent {
public:
    int Validate(const CbRunSettings& settings, const Logger& logger) override;

    QString row;
    QString column;
    QString used_ports;  // written as right_used_ports of a source, left_used_ports of a sink

protected:
    CBTerminal(const char* tag, const char* usedPortsName)
        : tag_(tag), usedPortsName_(usedPortsName) {}
    QString Tag() const override { return QLatin1String(tag_); }
    std::vector<Field> Fields() override;

private:
    const char* tag_;
    const char* usedPortsName_;
};

class CBSource : public CBTerminal {
public:
    CBSource() : CBTerminal("Source", "right_used_ports") {}
};

class CBSink : public CBTerminal {
public:
    CBSink() : CBTerminal("Sink", "left_used_ports") {}
};

// A block in one grid cell; the file-based kinds (S-parameter, W-element, sub-channel) keep
// this behaviour.
class CBNode : public CBComponent {
public:
    int Validate(const CbRunSettings& settings, const Logger& logger) override;
    bool ResolvePaths(const CbRunSettings& settings, const Logger& logger) override;

    // Whether the block stands for a model file that is hashed and looked for.
    bool HasModelFile() const;

    QString row;
    QString column;
    QString filename;
    QString ports;
    QString flip;
    QString port_reorder;
    QString spec;
    QString mult;
    QString model_property;
    QString port_definition;
    QString left_ports;
    QString left_used_ports;
    QString left_thrumap_ports;
    QString right_ports;
    QString right_used_ports;
    QString right_thrumap_ports;
    QString thru_map;

protected:
    QString Tag() const override { return QStringLiteral("Component"); }
    std::vector<Field> Fields() override;
};

class SparComponent : public CBNode {};
class WelementComponent : public CBNode {};
class SubcircuitComponent : public CBNode {};

// Blocks without a model file: nothing to check or resolve.
class LumpedRLCComponent : public CBNode {
public:
    int Validate(const CbRunSettings&, const Logger&) override { return kCheckPassed; }
    bool ResolvePaths(const CbRunSettings&, const Logger&) override { return true; }
};

class IdealJunctionComponent : public CBNode {
public:
    int Validate(const CbRunSettings&, const Logger&) override { return kCheckPassed; }
    bool ResolvePaths(const CbRunSettings&, const Logger&) override { return true; }
};

// The ports message shared by sources, sinks and file blocks.
void LogInvalidPorts(const CBComponent::Logger& logger, const QString& row, const QString& column);

}  // namespace cb_data
