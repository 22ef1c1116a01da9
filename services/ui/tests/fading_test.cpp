/*
 * Checks how windows are faded in and out by recording opacity steps instead of drawing them. The
 * fixture replaces the opacity setter, so a call of fadeForm leaves its whole sequence of alpha
 * values per window in steps, to be compared with sequences worked out by the two helpers. A hook
 * called from within a step lets a test look at or disturb a running fade. Tests on this fixture
 * set windowAlpha before they fade, since the end level depends on it. The last test runs without
 * the recorder and collects Qt messages instead.
 */
#include "services/ui/fading.h"

#include "platform/ui/windowsystem.h"
#include "services/settings.h"
#include "services/ui/appwindows.h"
#include "windowtestsupport.h"

#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {

// A leading 0 comes before the series 1, 7, 13 and so on, and the level closes it. For 200 the
// series ends at 199 and 200 follows; a level the series hits by itself, such as 25, stands twice
// at the end.
std::vector<int> fadeInSteps(int level)
{
    std::vector<int> steps{0};
    for (int a = 1; a <= level; a += 6)
        steps.push_back(a);
    steps.push_back(level);
    return steps;
}

// Starts one below the level and goes down by 6 while not negative, so 254 runs down to 2 and 199
// to 1. Neither the level nor, in these cases, 0 is reached.
std::vector<int> fadeOutSteps(int level)
{
    std::vector<int> steps;
    for (int a = level - 1; a >= 0; a -= 6)
        steps.push_back(a);
    return steps;
}

// Records every opacity step per window.
class FadingTest : public WindowServicesTest {
protected:
    void SetUp() override
    {
        WindowServicesTest::SetUp();
        modSpecialEffects::setOpacitySetter([this](QWidget* w, int alpha) {
            steps[w].push_back(alpha);
            if (onStep)
                onStep(w, alpha);
        });
        modSpecialEffects::effectsOn = true;
    }

    QMap<QWidget*, std::vector<int>> steps;
    std::function<void(QWidget*, int)> onStep;
};

TEST_F(FadingTest, FadeInStepsBySixToTheLevelAndFadeOutEndsAtTwo)
{
    modSpecialEffects::windowAlpha = 255;
    QWidget window;
    modSpecialEffects::fadeForm(&window, true);
    EXPECT_EQ(steps[&window], fadeInSteps(255));
    EXPECT_EQ(steps[&window].size(), 45u); // 0, 43 steps 1..253, 255
    EXPECT_TRUE(window.isVisible());
    steps.clear();
    modSpecialEffects::fadeForm(&window, false);
    EXPECT_EQ(steps[&window], fadeOutSteps(255));
    EXPECT_EQ(steps[&window].back(), 2);
}

TEST_F(FadingTest, LevelRules)
{
    struct Case {
        int windowAlpha;
        QString setting; // field 0 of entry 59, used while windowAlpha is 0
        int level;
        int alphaAfter;
    };
    // A windowAlpha of 10 or 24 gives 200 and stays as it is, while 25 is used directly. With 0
    // the setting decides: 180 is taken, an empty, zero, non-numeric or too large one gives 255,
    // and the result is kept in windowAlpha.
    const Case cases[] = {
        {10, {}, 200, 10},      {24, {}, 200, 24},        {25, {}, 25, 25},
        {0, {}, 255, 255},      {0, u"180"_qs, 180, 180}, {0, u"0"_qs, 255, 255},
        {0, u"x"_qs, 255, 255}, {0, u"900"_qs, 255, 255},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ComBas::writeSetting(59, c.setting));
        modSpecialEffects::windowAlpha = c.windowAlpha;
        EXPECT_EQ(modSpecialEffects::fadeLevel(), c.level)
            << c.windowAlpha << c.setting.toStdString();
        EXPECT_EQ(modSpecialEffects::windowAlpha, c.alphaAfter);
    }
    modSpecialEffects::windowAlpha = 10;
    QWidget window;
    modSpecialEffects::fadeForm(&window, true);
    EXPECT_EQ(steps[&window], fadeInSteps(200));
    steps.clear();
    modSpecialEffects::fadeForm(&window, false);
    EXPECT_EQ(steps[&window].back(), 1);
}

TEST_F(FadingTest, WithoutEffectsAWindowShowsAtOnceAndKeepsItsOpacityOnClosing)
{
    modSpecialEffects::effectsOn = false;
    modSpecialEffects::windowAlpha = 255;
    QWidget dialog;
    modSpecialEffects::fadeForm(&dialog, true);
    EXPECT_EQ(steps[&dialog], (std::vector<int>{0, 255}));
    EXPECT_TRUE(dialog.isVisible());
    modSpecialEffects::fadeForm(&dialog, false);
    EXPECT_EQ(steps[&dialog].size(), 2u);
}

TEST_F(FadingTest, FadeInShowsTheWindowWhileFadeRunningIsSet)
{
    modSpecialEffects::windowAlpha = 255;
    QWidget window;
    bool runningWhenShown = false;
    // Looks at the step to 0, the first of a fade in: the flag must be set by then and cleared
    // when fadeForm returns.
    onStep = [&](QWidget*, int alpha) {
        if (alpha == 0)
            runningWhenShown = ComBas::fadeRunning;
    };
    modSpecialEffects::fadeForm(&window, true);
    EXPECT_TRUE(runningWhenShown);
    EXPECT_FALSE(ComBas::fadeRunning);
}

TEST_F(FadingTest, MainWindowCarriesTheKeypadInAndEveryToolWindowOut)
{
    modSpecialEffects::windowAlpha = 255;
    QWidget main, keypad, diagram, editor;
    ComBas::AppWindows& app = ComBas::appWindows();
    app.mainWindow = &main;
    app.keypad = &keypad;
    app.diagramWindows = [&] { return QList<QWidget*>{&diagram}; };
    app.editorWindows = [&] { return QList<QWidget*>{&editor}; };

    modSpecialEffects::fadeForm(&main, true);
    EXPECT_TRUE(keypad.isVisible());
    EXPECT_EQ(steps[&keypad], steps[&main]);
    EXPECT_TRUE(steps[&diagram].empty());

    steps.clear();
    modSpecialEffects::fadeForm(&main, false);
    for (QWidget* w : {&main, &keypad, &diagram, &editor})
        EXPECT_EQ(steps[w], fadeOutSteps(255));

    // The count below needs an empty map, as the loop above left four keys in it.
    steps.clear();
    modSpecialEffects::fadeForm(&diagram, false);
    EXPECT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[&diagram], fadeOutSteps(255));
}

TEST_F(FadingTest, FadingWindowTakesNoInputAndIsDeletedOnlyAfterItsFade)
{
    modSpecialEffects::windowAlpha = 255;
    // On the heap, because deleteLater in the hook hands its deletion to Qt; a window on the stack
    // would be destroyed twice.
    auto* window = new QWidget;
    auto* button = new QPushButton(u"x"_qs, window);
    button->setGeometry(0, 0, 50, 20);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QPointer<QWidget> alive(window);
    bool aliveAtTheEnd = false;
    onStep = [&](QWidget* w, int alpha) {
        if (w != window)
            return;
        // 7 is the third step (0, 1, 7), so the click, the key and the request for deletion arrive
        // with most of the fade still to come.
        if (alpha == 7) {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClick(button, Qt::Key_Space);
            window->deleteLater();
        }
        if (alpha == 253)
            aliveAtTheEnd = !alive.isNull();
    };
    modSpecialEffects::fadeForm(window, true);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(aliveAtTheEnd);
    // No event loop runs here to carry out the pending deletion, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

} // namespace

namespace {

// A Qt message handler is a plain function pointer, so the lambda installed below can capture
// nothing and writes to this static list.
QStringList& qtMessages()
{
    static QStringList messages;
    return messages;
}

// A platform that cannot show opacity (offscreen here, Wayland on a desktop) is not asked to:
// the window shows at once, and no warning is printed for each step.
TEST_F(WindowServicesTest, APlatformWithoutOpacityShowsTheWindowQuietly)
{
    ASSERT_FALSE(windowsystem::showsOpacity());
    modSpecialEffects::setOpacitySetter(nullptr);
    modSpecialEffects::effectsOn = true;
    qtMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { qtMessages() << text; });
    QWidget window;
    modSpecialEffects::fadeForm(&window, true);
    modSpecialEffects::fadeForm(&window, false);
    modSpecialEffects::setWindowAlpha(&window, 128);
    qInstallMessageHandler(previous);
    modSpecialEffects::effectsOn = false;
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_TRUE(qtMessages().isEmpty()) << qtMessages().join('\n').toStdString();
}

} // namespace
