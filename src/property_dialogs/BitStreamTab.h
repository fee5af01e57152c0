#pragma once

#include "framework/LoggableObject.h"
#include "framework/PrbsSection.h"

#include <QDomElement>
#include <QWidget>

#include <random>

class Configuration;
class LineEdit;
class PropertyDialog;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class RadioButton;
class TableWidget;

// The transmitter's "Bit Stream" tab: random bits, a coded random stream (a coding table edited
// in place or a coding file), a PRBS pattern generated into the work folder (optionally
// 8b/10b coded), or a bit-pattern file. The choice lives in parameters 20 (coding switch) and
// 21 (the file) of the dialog's component. A PRBS pattern's order, seed and length are kept
// in the component's own section; the engine's pattern file is written from it only when the
// dialog's changes are kept (writePatternFiles), so Cancel leaves the files as they were.
class BitStreamTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    BitStreamTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~BitStreamTab() override;

    void loadFromProject();
    // Writes the engine's pattern file from the project's PRBS settings; the dialog calls it
    // when its changes are kept (Apply, Ok, Save).
    void writePatternFiles();
    // The text of the last generated pattern; empty until the first generation.
    const QString& prbsText() const { return prbsText_; }

    // The editors, for the dialog that embeds the tab and for tests.
    RadioButton* randomButton() const { return random_; }
    RadioButton* codedRandomButton() const { return codedRandom_; }
    RadioButton* prbsButton() const { return prbs_; }
    RadioButton* bitPatternButton() const { return bitPattern_; }
    QRadioButton* codingTableButton() const { return codingTableRadio_; }
    QRadioButton* loadCodingFileButton() const { return loadCodingFile_; }
    QSpinBox* codesSpinBox() const { return codesSpin_; }
    QSpinBox* bitsSpinBox() const { return bitsSpin_; }
    TableWidget* codingTable() const { return table_; }
    LineEdit* codingFilePath() const { return codingFilePath_; }
    LineEdit* orderEdit() const { return order_; }
    LineEdit* lengthEdit() const { return length_; }
    LineEdit* seedEdit() const { return seed_; }
    QCheckBox* userDefinedBox() const { return userDefined_; }
    QPushButton* randomizeButton() const { return randomize_; }
    QCheckBox* encodingBox() const { return encode_; }
    LineEdit* patternFilePath() const { return patternPath_; }

public slots:
    void getCodingFile();
    void editCodingTable(bool edit);
    void toggleValue(int row, int column);
    void rowCountChanged(int count);
    void columnCountChanged(int count);
    void updateCodingTable(int startRow, int startCol);
    void getBitPatternFile();
    void codingToggled(bool checked);
    void generateSeed();
    void enablePatternEdit(bool on);
    void changePatternLength();
    void prbsToggled(bool checked);
    void loadCodingFileToggled(bool toggle);
    void loadBitPatternFileToggled(bool toggle);
    void encodingEnabled(bool on);

private:
    QGroupBox* BuildCodingGroup();
    QGroupBox* BuildPrbsGroup();
    void Connect();
    QString ComponentName() const;
    QDomElement ComponentElement() const;
    QString PrbsPath(bool encoded) const;
    // Order, length, seed and "User defined" as the project keeps them; a project saved before
    // the section shows what its pattern file holds.
    void ShowStoredPrbs(const QString& file);
    void ShowChosenSource();
    // The settings the PRBS group shows.
    harlo::PrbsSettings ShownSettings() const;
    // Keeps the shown settings in the project; the pattern file waits until the change is kept.
    void StoreSettings();
    // Points parameter 21 at the pattern file of the shown order through the widget's binding.
    void BindPattern(bool encoded, QWidget* widget);
    void patternLengthEdited();
    void Write(QWidget* widget);

    PropertyDialog* dialog_;
    Configuration* config_;
    QString prbsText_;
    std::minstd_rand random_engine_;
    // Set while the tab is filled from the project: checking a radio in code must not write.
    bool loading_ = false;
    // The order the shown pattern length belongs to.
    QString shownOrder_;
    // The pattern length as last shown, so that leaving the field untouched changes nothing.
    QString shownLength_;
    bool tableClicksConnected_ = false;

    RadioButton* random_ = nullptr;
    RadioButton* codedRandom_ = nullptr;
    QGroupBox* codingGroup_ = nullptr;
    QRadioButton* codingTableRadio_ = nullptr;
    QLabel* codesLabel_ = nullptr;
    QSpinBox* codesSpin_ = nullptr;
    QLabel* bitsLabel_ = nullptr;
    QSpinBox* bitsSpin_ = nullptr;
    TableWidget* table_ = nullptr;
    QRadioButton* loadCodingFile_ = nullptr;
    LineEdit* codingFilePath_ = nullptr;
    QPushButton* codingBrowse_ = nullptr;
    RadioButton* prbs_ = nullptr;
    QGroupBox* prbsGroup_ = nullptr;
    QLabel* unrecognised_ = nullptr;
    LineEdit* order_ = nullptr;
    LineEdit* length_ = nullptr;
    QCheckBox* userDefined_ = nullptr;
    LineEdit* seed_ = nullptr;
    QPushButton* randomize_ = nullptr;
    QCheckBox* encode_ = nullptr;
    RadioButton* bitPattern_ = nullptr;
    LineEdit* patternPath_ = nullptr;
    QPushButton* patternBrowse_ = nullptr;
};
