/*
 * Adapts the main window's diagram forms to the DiagramSlots interface; the overrides forward to
 * frmZorv, which holds the slot list and the current slot.
 */
#pragma once

#include "mainwindow/frmzorv.h"

#include "diagram/model/diagramslots.h"

// The diagram slots of the main window: diagForms, curDiag and its commands 27 and 28.
class frmZorv::DiagramWindows final : public DiagramSlots {
public:
    explicit DiagramWindows(frmZorv& main) : main_(main) {}

    int slotCount() const override { return int(main_.diagForms_.size()); }
    DiagramModel* diagramAt(int slot) const override;
    int currentSlot() const override { return main_.curDiag_; }

    void newDiagram() override { main_.newDiagram(); }
    void selectDiagram(EvalState&, int number) override { main_.selectDiagram(number); }
    void showHoldState() override;

protected:
    void setCurrentSlot(int slot) override { main_.curDiag_ = slot; }
    void createDiagram(int slot) override { main_.createDiagramIn(std::size_t(slot)); }
    void showDiagram(int slot) override;

private:
    // Null for a slot out of range, an empty slot or a form that is not loaded.
    frmDiag* window(int slot) const;

    // Must outlive this object.
    frmZorv& main_;
};
