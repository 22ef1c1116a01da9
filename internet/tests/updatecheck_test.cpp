#include "internet/updatecheck.h"

#include "platform/core/keystate.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(UpdateCheck, SaysNothingWhenSilentAndNotAvailableWhenAsked)
{
    std::vector<modal::Question> asked;
    modal::ScopedHook hook([&asked](const modal::Question& q) {
        asked.push_back(q);
        return std::optional<int>(0);
    });
    ComBas::checkForUpdate(true);
    EXPECT_TRUE(asked.empty());
    ComBas::checkForUpdate(false);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, ComBas::rtfToPlain(ComBas::resText(3470)));
    EXPECT_EQ(asked[0].buttons, QStringList{ComBas::resText(1324)});
}

} // namespace
