#pragma once

#include "diagram/frmdiag.h"

#include "platform/core/keystate.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/fading.h"

#include "tests/support/testprogramfolder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Diagram windows in a program folder of their own, German texts, no window effects; the
// multi-page dialog is scripted (answer() fills the record or cancels) and every other modal
// question is answered with 0.
class DiagramWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ComBas::langOffset = 0;
        modSpecialEffects::effectsOn = false;
        modSpecialEffects::setOpacitySetter([](QWidget*, int) {});
        frmDiag::host() = {.holdOn = [this] { return hold; },
                           .setHold = [this](bool on) { hold = on; },
                           .showHelp = [this] { ++helpShown; },
                           .lastPlotCurve = [this] { return lastPlotCurve; },
                           .toolbarPicture = {},
                           .storeMenuPicture = [this](const QString& caption, const QImage&) {
                               pictureCaptions.push_back(caption);
                           }};
        ComBas::setDialogRunner([this] {
            seen.push_back(ComBas::dialogRecord);
            ComBas::dialogCancelled = !answer;
            if (answer)
                answer(ComBas::dialogRecord);
        });
        hook_ = std::make_unique<modal::ScopedHook>(
            [](const modal::Question&) { return std::optional<int>(0); });
    }

    void TearDown() override
    {
        for (const QPointer<frmDiag>& w : windows)
            delete w.data();
        hook_.reset();
        ComBas::setDialogRunner(nullptr);
        frmDiag::host() = {};
        modSpecialEffects::setOpacitySetter(nullptr);
        ComBas::langOffset = 0;
        ComBas::setSysDecimal(u'.');
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A loaded window in the slot.
    frmDiag& open(int slot = 0)
    {
        auto* w = new frmDiag(slot);
        windows.emplace_back(w);
        w->load();
        return *w;
    }

    // Adds a curve of n points with a title.
    static int addCurve(frmDiag& w, const QString& title, int points = 5)
    {
        const auto n = static_cast<std::size_t>(points);
        std::vector<double> x(n), y(n);
        for (int k = 0; k < points; ++k) {
            x[std::size_t(k)] = k;
            y[std::size_t(k)] = k * k;
        }
        CurveRequest c;
        c.x = x;
        c.y = y;
        c.lastIndex = points - 1;
        c.title = title;
        return w.model().addNewPlot(c, QStringLiteral("-"));
    }

    TestProgramFolder home;
    std::vector<QPointer<frmDiag>> windows;
    bool hold = false;
    int helpShown = 0;
    int lastPlotCurve = 0;
    std::vector<QString> pictureCaptions;
    // Fills the dialog record as OK would; empty: the dialog is cancelled.
    std::function<void(DialogRequest&)> answer;
    std::vector<DialogRequest> seen;

private:
    std::unique_ptr<modal::ScopedHook> hook_;
};
