#pragma once

#include "diagram/model/diagrammodel.h"

#include "engine/diagramhost.h"

#include <QStringList>

#include <array>
#include <memory>
#include <vector>

// The diagram commands of the engine over numbered diagram slots (diagForms and curDiag). A
// subclass says which slots hold a diagram and how a new one comes into being: windows in the
// program, bare models in the test driver.
class DiagramSlots : public DiagramHost {
public:
    void ensureDiagram(EvalState& state) override;
    void addNewPlot(EvalState& state, const CurveRequest& curve) override;
    // A curve of measured points: each point is marked.
    void addMeasuredPlot(EvalState& state, const CurveRequest& curve);
    bool clearDiagram(bool noRedraw) override;
    bool currentLoaded() const override;
    void setAxisLimits(DiagramAxis axis, double from, double to) override;
    void setLabel(DiagramLabel which, const QString& text) override;
    void fillCurve(EvalState& state, bool lastDiagram, const FillRequest& request) override;
    void setLegendOptions(bool colorLegend, const QString& options) override;
    std::optional<double> plotDataSet(EvalState& state, CVariables& vars,
                                      const DataSetPlot& plot) override;
    void keepOthersCurves(EvalState& state, const QString& drawer) override;
    std::optional<qint32> lastCurveColour(const EvalState& state) const override;

    virtual int slotCount() const = 0;
    // The diagram in the slot, null when the slot holds none (or a closed window).
    virtual DiagramModel* diagramAt(int slot) const = 0;
    virtual int currentSlot() const = 0;
    DiagramModel* current() const { return diagramAt(currentSlot()); }

protected:
    virtual void setCurrentSlot(int slot) = 0;
    bool measured_ = false; // the curve being added is one of measured points
    // A new diagram in this slot (which exists and holds none).
    virtual void createDiagram(int slot) = 0;
    // Shows the diagram that has just received a curve.
    virtual void showDiagram(int slot) {}

private:
    // The curves of the families drawn in one evaluation (plot commands in the terms of loops),
    // grouped by diagram, title and running names; shown: the running values their titles name.
    struct Family {
        struct Member {
            int curve = 0;
            QString title;
            std::vector<double> values;
            std::array<double, 3> drawnWith{};
        };
        int slot = -1;
        QString title;
        QStringList names;
        std::vector<bool> shown;
        std::vector<Member> members;
    };
    // Names curve n of the diagram, just added, by the running values that change its family's
    // curves, and the earlier members by those too.
    void nameFamilyCurve(const EvalState& state, DiagramModel& diagram, int n,
                         const CurveRequest& curve);
    std::vector<Family> families_;
    qint32 familyEvaluation_ = -1;
};

// Diagrams without windows, for the test driver and the tests.
class DiagramStore final : public DiagramSlots {
public:
    DiagramStore();

    int slotCount() const override { return int(slots_.size()); }
    DiagramModel* diagramAt(int slot) const override;
    int currentSlot() const override { return current_; }

    void newDiagram() override;
    void selectDiagram(EvalState& state, int number) override;
    void showHoldState() override { ++holdStateShown; }

    // Closes the diagram in the slot as its window's close box would.
    void closeDiagram(int slot);
    int holdStateShown = 0;

protected:
    void setCurrentSlot(int slot) override { current_ = slot; }
    void createDiagram(int slot) override;

private:
    std::vector<std::unique_ptr<DiagramModel>> slots_;
    int current_ = 0;
};
