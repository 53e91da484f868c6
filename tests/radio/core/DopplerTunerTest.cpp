/*
 * Steps the tuner through made-up times and Doppler curves and checks which frequencies it asks
 * for, and when. A test reports PTT and dial readings, calls Update() for the actions due, and
 * confirms each with Done() and the frequency the rig then holds; Apply() joins the last two
 * steps. The tuner keeps the last frequencies, the sked, PTT and the unread messages between
 * calls, so the order and spacing of the calls are part of each case. The OneVfo fixture covers a
 * rig whose single VFO must alternate between receive and transmit.
 */
#include <gtest/gtest.h>

#include "DopplerTestRates.h"
#include "radio/core/DopplerTuner.h"

#include <stdexcept>

namespace {

constexpr Hertz F = 1296000000;

// Doppler that drifts by `perSecond` Hz/s in both figures from -2000 (echo)
// and -1500 (between) at 10:00:00.
RangeRateSource Drifting(double perSecond)
{
    // Under Full the receive dial follows the figure between the stations and the transmit dial
    // its opposite. With 1 Hz/s, 150 s after ten o'clock the figure is -1350, so transmit is F +
    // 1350.
    return RatesFor(
        F, [=](UtcSecond t) { return -2000 + perSecond * (t - TenOClock); },
        [=](UtcSecond t) { return -1500 + perSecond * (t - TenOClock); });
}

// Doppler held in a variable the test moves.
struct SettableDoppler {
    double Echo = -2000;
    double Between = -1500;
    // The functions keep a pointer to this object, so it must outlive the tuner and stay where it
    // is; the tests declare it before the tuner.
    RangeRateSource Source()
    {
        return RatesFor(
            F, [this](UtcSecond) { return Echo; }, [this](UtcSecond) { return Between; });
    }
};

// No schedule is set here; tests that need one add it to the result.
TunerSettings FullSettings(SplitMode split = SplitMode::Rig)
{
    TunerSettings settings;
    settings.SkedHz = F;
    settings.Method = DopplerMethod::Full;
    settings.Split = split;
    return settings;
}

// Carries every action out as an ideal rig would, returning them.
std::vector<TuneAction> Apply(DopplerTuner& tuner, UtcSecond now)
{
    // Update() only proposes. Done() tells the tuner what the rig now holds, and later updates are
    // compared with that.
    std::vector<TuneAction> actions = tuner.Update(now);
    for (const TuneAction& action : actions)
        tuner.Done(action, action.DialHz, now);
    return actions;
}

std::vector<TuneAction> Only(const std::vector<TuneAction>& actions, TuneTarget target)
{
    std::vector<TuneAction> selected;
    for (const TuneAction& action : actions)
        if (action.Target == target)
            selected.push_back(action);
    return selected;
}

TEST(DopplerTuner, SetsOnlyWhatMovedByAStep)
{
    SettableDoppler doppler;
    TunerSettings settings = FullSettings(SplitMode::None);
    // With a 10 Hz step F - 1504 rounds to F - 1500, already set, while F - 1506 rounds to F -
    // 1510. The updates are a second apart, so the once-a-second limit cannot be what keeps the
    // list empty.
    settings.StepHz = 10;
    DopplerTuner tuner(settings, doppler.Source());
    const std::vector<TuneAction> first = Apply(tuner, TenOClock);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].DialHz, F - 1500);
    EXPECT_TRUE(Apply(tuner, TenOClock + 1).empty()) << "nothing moved";
    doppler.Between = -1504; // rounds back onto the same step
    EXPECT_TRUE(Apply(tuner, TenOClock + 2).empty());
    doppler.Between = -1506;
    const std::vector<TuneAction> moved = Apply(tuner, TenOClock + 3);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].DialHz, F - 1510);
}

TEST(DopplerTuner, ComparesWithWhatTheRigReadsBack)
{
    SettableDoppler doppler;
    TunerSettings settings = FullSettings(SplitMode::None);
    settings.StepHz = 1;
    DopplerTuner tuner(settings, doppler.Source());
    std::vector<TuneAction> first = tuner.Update(TenOClock);
    ASSERT_EQ(first.size(), 1u);
    // The rig reports F - 1497 after being asked for F - 1500. When Doppler then calls for F -
    // 1497 nothing is due; a comparison with the requested value would have set the dial again.
    tuner.Done(first[0], F - 1500 + 3, TenOClock); // the rig rounded
    doppler.Between = -1497;
    EXPECT_TRUE(tuner.Update(TenOClock + 1).empty()) << "the rig already holds it";
}

TEST(DopplerTuner, SetsTheReceiveFrequencyAtMostOnceASecond)
{
    // At 5 Hz/s the frequency has moved by 2.5 Hz after half a second, so the empty list there
    // comes from the time limit and not from a lack of change.
    DopplerTuner tuner(FullSettings(SplitMode::None), Drifting(5));
    EXPECT_EQ(Apply(tuner, TenOClock).size(), 1u);
    EXPECT_TRUE(Apply(tuner, TenOClock + 0.5).empty());
    EXPECT_EQ(Apply(tuner, TenOClock + 1).size(), 1u);
}

TEST(DopplerTuner, KeepsTheOffsetOfATurnedDial)
{
    struct Case {
        const char* Name;
        Conversion Receive;
        Hertz Turn;     ///< dial Hz
        Hertz SkedMove; ///< air Hz
    } const cases[] = {
        {"plain", {}, 250, 250},
        {"plain, down", {}, -400, -400},
        {"inverting transverter", {1440000000, true}, 250, -250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SettableDoppler doppler;
        TunerSettings settings = FullSettings(SplitMode::None);
        settings.Receive = c.Receive;
        DopplerTuner tuner(settings, doppler.Source());
        const std::vector<TuneAction> first = Apply(tuner, TenOClock);
        ASSERT_EQ(first.size(), 1u);
        // A reading away from the last set dial is taken as the operator's knob and moves the
        // sked. Behind the inverting 1440 MHz oscillator the dial stands at 144001500; 250 Hz up
        // on it is 250 Hz down on the air.
        tuner.ReceiveRead(first[0].DialHz + c.Turn, TenOClock + 0.5);
        EXPECT_EQ(tuner.Figures(TenOClock + 1).SkedHz, F + c.SkedMove);
        const std::vector<std::string> messages = tuner.TakeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("turned"), std::string::npos) << messages[0];
        // Doppler moves on from the operator's place, not from the old one.
        doppler.Between = -1600;
        const std::vector<TuneAction> next = Apply(tuner, TenOClock + 1);
        ASSERT_EQ(next.size(), 1u);
        // Doppler falls by 100 Hz on the air. The plain dial goes from F - 1500 + 250 to F - 1350;
        // the inverted one goes up instead, from 144001750 to 144001850.
        EXPECT_EQ(next[0].DialHz, first[0].DialHz + c.Turn - 100 * (c.Receive.Inverted ? -1 : 1));
    }
}

TEST(DopplerTuner, ToleratesSmallReadBackDifferences)
{
    struct Case {
        Hertz Step, Difference;
        // The limit itself is still tolerated. At step 1 a difference of 10 Hz passes and 11
        // counts as a turn; at step 20 the limit is 20, so a rig that rounds to its own step is
        // not mistaken for an operator.
        bool Turned;
    } const cases[] = {{1, 10, false}, {1, 11, true}, {20, 20, false}, {20, 21, true}, {100, 99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.Step) + " read " + std::to_string(c.Difference) + " off");
        TunerSettings settings = FullSettings(SplitMode::None);
        settings.StepHz = c.Step;
        DopplerTuner tuner(settings, Drifting(0));
        const std::vector<TuneAction> first = Apply(tuner, TenOClock);
        tuner.ReceiveRead(first.at(0).DialHz + c.Difference, TenOClock + 0.5);
        // A turned dial shows as a moved sked, so a sked still at F means that the difference was
        // ignored.
        EXPECT_EQ(tuner.Figures(TenOClock).SkedHz != F, c.Turned);
    }
}

TEST(DopplerTuner, KnobIsNotWatchedWhileTransmittingNorJustAfter)
{
    DopplerTuner tuner(FullSettings(), Drifting(0));
    // Split on the rig yields two actions, and the receive one comes first; the readings below are
    // offsets from that dial.
    const Hertz set = Apply(tuner, TenOClock).at(0).DialHz;
    tuner.PttSeen(true, TenOClock + 1);
    tuner.ReceiveRead(set + 1000, TenOClock + 2); // a VFO-swapping rig shows the transmit side
    tuner.PttSeen(false, TenOClock + 10);
    // PTT went up at 10 s, so 11.9 is still within the 2 s in which readings are ignored and 12.1
    // is past it.
    tuner.ReceiveRead(set + 1000, TenOClock + 11.9);
    EXPECT_EQ(tuner.Figures(TenOClock + 12).SkedHz, F);
    tuner.ReceiveRead(set + 1000, TenOClock + 12.1);
    EXPECT_EQ(tuner.Figures(TenOClock + 12.1).SkedHz, F + 1000) << "2 s after PTT went up";
}

TEST(DopplerTuner, FreezesEverythingWhilePttIsDownWithoutASchedule)
{
    DopplerTuner tuner(FullSettings(), Drifting(3));
    const std::vector<TuneAction> first = Apply(tuner, TenOClock);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(Only(first, TuneTarget::Transmit).at(0).DialHz, F + 1500);
    tuner.PttSeen(true, TenOClock + 0.5);
    // The drift reaches 87 Hz by the last of these updates, so only the PTT state can be holding
    // the tuner back.
    for (double s = 1; s < 30; s += 1)
        EXPECT_TRUE(Apply(tuner, TenOClock + s).empty()) << "at " << s << " s";
    tuner.PttSeen(false, TenOClock + 30.2);
    const std::vector<TuneAction> after = Apply(tuner, TenOClock + 31);
    ASSERT_EQ(Only(after, TuneTarget::Transmit).size(), 1u);
    // 31 s at 3 Hz/s is 93 Hz, giving F + 1407. More than ten seconds have passed since the last
    // transmit setting, so the split limit does not delay it.
    EXPECT_EQ(Only(after, TuneTarget::Transmit)[0].DialHz, F + 1500 - 3 * 31) << "the current Doppler";
}

TEST(DopplerTuner, SplitFrequencyAtMostEveryTenSecondsWithoutASchedule)
{
    DopplerTuner tuner(FullSettings(), Drifting(2));
    int transmitSets = 0;
    for (double s = 0; s < 30; s += 1) {
        const std::vector<TuneAction> actions = Apply(tuner, TenOClock + s);
        EXPECT_EQ(Only(actions, TuneTarget::Receive).size(), 1u) << "the receive side every second, at " << s;
        transmitSets += static_cast<int>(Only(actions, TuneTarget::Transmit).size());
    }
    // Set at 0, 10 and 20 s, although the drift of 2 Hz/s would justify a new value at each
    // update.
    EXPECT_EQ(transmitSets, 3);
}

// A second rig has its transmit frequency on its own dial, so the ten-second limit of the split
// case does not apply: ten updates give ten settings.
TEST(DopplerTuner, SecondRigFollowsEverySecond)
{
    DopplerTuner tuner(FullSettings(SplitMode::SecondRig), Drifting(2));
    int transmitSets = 0;
    for (double s = 0; s < 10; s += 1)
        transmitSets += static_cast<int>(Only(Apply(tuner, TenOClock + s), TuneTarget::Transmit).size());
    EXPECT_EQ(transmitSets, 10);
}

TEST(DopplerTuner, ScheduledSplitIsSetOncePerPeriodForItsMiddle)
{
    TunerSettings settings = FullSettings();
    settings.Periods = Schedule{60, true};
    // The rig does not tell its PTT: the schedule says when we transmit.
    DopplerTuner tuner(settings, Drifting(1));
    // An empty value means that PTT cannot be read, which is different from PTT being up.
    tuner.PttSeen(std::nullopt, TenOClock);
    std::vector<std::pair<double, Hertz>> sets; // seconds after 10:00, dial
    // Starts at 10:01:10, in a receive period. The coming period of ours is 120-180 s, so its
    // middle, 150 s, gives the first setting; from 238 s on, 2 s ahead is 240 s, and the middle
    // becomes 270 s.
    for (double s = 70; s < 250; s += 0.5)
        for (const TuneAction& action : Only(Apply(tuner, TenOClock + s), TuneTarget::Transmit))
            sets.emplace_back(s, action.DialHz);
    // At the start for 10:02, then within 2 s of 10:04.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].first, 70);
    EXPECT_EQ(sets[0].second, F + 1500 - 150) << "the Doppler of 10:02:30";
    EXPECT_GE(sets[1].first, 238);
    EXPECT_LT(sets[1].first, 240);
    EXPECT_EQ(sets[1].second, F + 1500 - 270) << "the Doppler of 10:04:30";
}

// With PTT unreadable, our whole period counts as transmitting. Even the first receive setting
// waits for 10:00:30, and the notice is given once, not at each of the 31 updates.
TEST(DopplerTuner, ScheduleWithoutPttFreezesOurPeriods)
{
    TunerSettings settings = FullSettings(SplitMode::None);
    settings.Periods = Schedule{30, true};
    DopplerTuner tuner(settings, Drifting(1));
    tuner.PttSeen(std::nullopt, TenOClock);
    for (double s = 0; s < 30; s += 1)
        EXPECT_TRUE(Apply(tuner, TenOClock + s).empty()) << "our transmit period, at " << s;
    EXPECT_EQ(Apply(tuner, TenOClock + 30).size(), 1u);
    const std::vector<std::string> messages = tuner.TakeMessages();
    ASSERT_EQ(messages.size(), 1u) << "said once";
    EXPECT_NE(messages[0].find("schedule"), std::string::npos);
}

// The check returns a readable reason, and the constructor throws for the same settings, so a
// caller that skips the check cannot get such a tuner.
TEST(DopplerTuner, OneVfoNeedsASchedule)
{
    const std::string problem = CheckTunerSettings(FullSettings(SplitMode::OneVfo));
    EXPECT_NE(problem.find("schedule"), std::string::npos) << problem;
    EXPECT_THROW(DopplerTuner(FullSettings(SplitMode::OneVfo), Drifting(0)), std::invalid_argument);
}

// Starts each test at 10:00:00 in a receive period, with the receive frequency already set and PTT
// known to be up. Drift is 1 Hz/s, so a dial value tells for which moment it was calculated.
class OneVfo : public ::testing::Test {
protected:
    OneVfo()
    {
        TunerSettings settings = FullSettings(SplitMode::OneVfo);
        settings.Periods = Schedule{15, false}; // ours: 10:00:15 to 10:00:30
        tuner_.emplace(settings, Drifting(1));
        Apply(*tuner_, TenOClock);
        // A known PTT state keeps the tuner from relying on the schedule alone, as it does when
        // PTT cannot be read.
        tuner_->PttSeen(false, TenOClock);
    }
    std::vector<TuneAction> At(double seconds) { return Apply(*tuner_, TenOClock + seconds); }
    // Optional because the settings have to be completed in the constructor's body before the
    // tuner can be built.
    std::optional<DopplerTuner> tuner_;
};

TEST_F(OneVfo, PutsTheTransmitFrequencyOnOneSecondAheadAndRestoresWhenPttGoesUp)
{
    EXPECT_TRUE(Only(At(13.9), TuneTarget::Transmit).empty());
    const std::vector<TuneAction> before = At(14.0);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].Target, TuneTarget::Transmit);
    // At 22.5 s the figure is -1477.5, which rounds away from zero to -1478, so the dial is F +
    // 1478.
    EXPECT_EQ(before[0].DialHz, F + 1500 - 22) << "the Doppler of 10:00:22.5, rounded";
    EXPECT_TRUE(tuner_->HoldingTransmit());
    tuner_->PttSeen(true, TenOClock + 15.1);
    EXPECT_TRUE(At(16).empty());
    EXPECT_TRUE(At(20).empty());
    tuner_->PttSeen(false, TenOClock + 27.3);
    // PTT going up ends the hold at once, before the period ends at 30 s. The receive dial is for
    // the present moment: -1500 + 27.3 = -1472.7, rounded to -1473.
    const std::vector<TuneAction> after = At(27.3);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Target, TuneTarget::Receive);
    EXPECT_EQ(after[0].DialHz, F - 1500 + 27);
    EXPECT_FALSE(tuner_->HoldingTransmit());
    EXPECT_TRUE(Only(At(40), TuneTarget::Transmit).empty()) << "not again before 10:00:44";
    EXPECT_EQ(Only(At(44), TuneTarget::Transmit).size(), 1u);
}

// PTT never goes down here, so the end of the period at 30 s is what gives the VFO back to
// receive.
TEST_F(OneVfo, RestoresAtThePeriodsEndWithoutATransmission)
{
    At(14.2);
    ASSERT_TRUE(tuner_->HoldingTransmit());
    EXPECT_TRUE(At(29.9).empty());
    const std::vector<TuneAction> restored = At(30);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].Target, TuneTarget::Receive);
}

// Retuning the single VFO now would move the transmitted signal, so PTT outranks the end of the
// period and the restore waits until 31.5 s.
TEST_F(OneVfo, NeverRestoresUnderATransmission)
{
    At(14.5);
    tuner_->PttSeen(true, TenOClock + 15);
    EXPECT_TRUE(At(30).empty()) << "PTT still down at the period's end";
    EXPECT_TRUE(At(31).empty());
    tuner_->PttSeen(false, TenOClock + 31.5);
    EXPECT_EQ(At(31.5).size(), 1u);
}

TEST_F(OneVfo, SaysOnceWhenTransmittingOnTheReceiveFrequency)
{
    // Drops what the fixture's setup may have left, so the count below covers this test's messages
    // alone.
    tuner_->TakeMessages();
    tuner_->PttSeen(true, TenOClock + 5);
    At(5);
    At(6);
    tuner_->PttSeen(false, TenOClock + 7);
    // A second transmission in the same receive period must not repeat the message.
    tuner_->PttSeen(true, TenOClock + 8);
    At(8);
    const std::vector<std::string> messages = tuner_->TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("receive frequency"), std::string::npos) << messages[0];
}

TEST_F(OneVfo, KnobIsNotWatchedWhileTheVfoHoldsTheTransmitFrequency)
{
    const Hertz transmit = At(14).at(0).DialHz;
    // PTT is up here, so the PTT guard does not help. The VFO stands at F + 1478, 2978 Hz above
    // the receive dial last set, and would pass for a turned knob if the hold were not taken into
    // account.
    tuner_->ReceiveRead(transmit, TenOClock + 14.5);
    EXPECT_EQ(tuner_->Figures(TenOClock + 14.5).SkedHz, F);
}

} // namespace
