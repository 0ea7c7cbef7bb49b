/*
 * Checks how the kit reads keys and calls the help handler, how it saves help categories, and how
 * it sounds a beep. Keys come in by two ways: stuffed into the kit's own buffer, or queued on the
 * feeder, which hands one over only when a read has to wait. The feeder's wait count and tone list
 * show what the kit asked of the machine.
 */
#include "tests/kit/kit_fixture.h"

#include "pc/keycodes.h"

namespace kit::test {
namespace {

using KeysTest = KitTest;

TEST_F(KeysTest, StuffedKeysComeBackInOrderAndClearEmptiesTheBuffer) {
    EXPECT_FALSE(kit_->key_ready());
    EXPECT_TRUE(kit_->stuff_key(pc::key::kF10));
    EXPECT_TRUE(kit_->stuff_keys("Ab1"));
    EXPECT_TRUE(kit_->key_ready());
    EXPECT_EQ(kit_->get_key(), pc::key::kF10);
    // The high byte is the scan code and the low byte the character: 0x1E41 is scan code 1E with
    // 'A' (41).
    EXPECT_EQ(kit_->get_key(), 0x1E41);
    EXPECT_EQ(kit_->get_key(), 0x3062);
    EXPECT_EQ(kit_->get_key(), 0x0231);
    EXPECT_FALSE(kit_->key_ready());
    kit_->stuff_keys("xyz");
    kit_->clear_keys();
    EXPECT_FALSE(kit_->key_ready());
    EXPECT_EQ(feeder_.key_waits, 0) << "no key was waited for";
}

TEST_F(KeysTest, StuffingMoreThanTheBufferHoldsReportsIt) {
    // Fifteen keys fill the buffer, so the next one is refused and the return value says so.
    EXPECT_TRUE(kit_->stuff_keys(std::string(15, 'a')));
    EXPECT_FALSE(kit_->stuff_key(0x1E61));
}

TEST_F(KeysTest, WithoutHelpHandlerTheHelpKeyIsAnOrdinaryKey) {
    type({pc::key::kF1});
    EXPECT_EQ(kit_->get_key(), pc::key::kF1);
}

TEST_F(KeysTest, TheHelpHandlerTakesTheHelpKeyAndReadingGoesOn) {
    int calls = 0;
    uint16_t read_inside = 0;
    kit_->set_help_handler([&] {
        ++calls;
        EXPECT_TRUE(kit_->in_help());
        // The help key read inside help is an ordinary key there.
        if (calls == 1)
            read_inside = kit_->get_key();
    });
    // The first F1 goes to the handler, whose own read takes the second F1 as a plain key. The
    // outer read then goes on and returns Enter.
    type({pc::key::kF1, pc::key::kF1, pc::key::kEnter});
    EXPECT_EQ(kit_->get_key(), pc::key::kEnter);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(read_inside, pc::key::kF1);
    EXPECT_FALSE(kit_->in_help());

    kit_->set_help_key(0);
    type({pc::key::kF1});
    EXPECT_EQ(kit_->get_key(), pc::key::kF1) << "help key off";
    kit_->set_help_key(pc::key::kF10);
    type({pc::key::kF10, pc::key::kF1});
    EXPECT_EQ(kit_->get_key(), pc::key::kF1) << "another help key";
    EXPECT_EQ(calls, 2);
}

TEST(CanonicalKey, OtherEncodingsOfEnterEscAndTheGreyArrowsReadAsTheUsualOnes) {
    struct Case {
        uint16_t in, out;
    };
    // A low byte of E0 marks a grey key only when a scan code goes with it: 0x48E0 becomes Up, but
    // 0x00E0 stays as it is.
    for (Case c :
         {Case{0xE00D, pc::key::kEnter}, Case{0x1C0D, pc::key::kEnter}, Case{0x011B, pc::key::kEsc},
          Case{0x48E0, pc::key::kUp}, Case{0x50E0, pc::key::kDown},
          Case{0x1C0A, pc::key::kCtrlEnter}, Case{0x00E0, 0x00E0}, Case{0x1E61, 0x1E61}})
        EXPECT_EQ(canonical_key(c.in), c.out) << std::hex << c.in;
}

TEST_F(KeysTest, HelpCategoryStackGivesBackWhatWasSaved) {
    kit_->set_help_category(12);
    kit_->push_help_category();
    kit_->set_help_category(0);
    kit_->push_help_category();
    EXPECT_EQ(kit_->saved_help_category(), 12) << "zero entries are passed over";
    kit_->set_help_category(5);
    // The first pop gives back the 0 pushed last, although saved_help_category() looked past it to
    // the 12 below.
    kit_->pop_help_category();
    EXPECT_EQ(kit_->help_category(), 0);
    kit_->pop_help_category();
    EXPECT_EQ(kit_->help_category(), 12);
    kit_->pop_help_category();
    EXPECT_EQ(kit_->help_category(), 12) << "popping an empty stack changes nothing";
}

TEST_F(KeysTest, BeepPlaysAShortToneOnTheSpeaker) {
    uint64_t start = pc_->clock().now_us();
    kit_->beep();
    // One entry for the tone and one of 0 Hz for the silence after it.
    ASSERT_EQ(feeder_.tones_hz.size(), 2u);
    EXPECT_NEAR(double(feeder_.tones_hz[0]), 880.0, 2.0);
    EXPECT_EQ(feeder_.tones_hz[1], 0u);
    uint64_t length_us = pc_->clock().now_us() - start;
    EXPECT_GE(length_us, 50'000u);
    EXPECT_LE(length_us, 300'000u);
    EXPECT_EQ(pc_->in8(0x61) & 3, 0) << "speaker gate off afterwards";
}

} // namespace
} // namespace kit::test
