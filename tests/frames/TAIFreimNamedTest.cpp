/*
 * Checks the named frame: its three texts start empty and outlive Clear, which resets the
 * identifier, type, creation time and source, and the object still answers as IAIFreim.
 */
#include "FrameFakes.h"
#include "frames/aiFreim.h"

#include <gtest/gtest.h>

namespace {

TEST(TAIFreimNamed, ANewNamedFrameHasEmptyTexts)
{
    const auto freim = TAIFreimNamed::Create(nullptr, 4);
    EXPECT_EQ(freim->Id(), 4);
    EXPECT_EQ(freim->Name(), u"");
    EXPECT_EQ(freim->Title(), u"");
    EXPECT_EQ(freim->Description(), u"");
    EXPECT_EQ(freim->GetText(), u"");
}

TEST(TAIFreimNamed, ClearResetsTheFrameButKeepsItsTexts)
{
    const ComPtr<TFakeSource> source(new TFakeSource);
    const auto freim = TAIFreimNamed::Create(source, 21);
    freim->SetName(u"Отчёт");
    freim->SetTitle(u"Квартальный отчёт");
    freim->SetDescription(u"до пятницы");
    // Type and creation time get nonzero values first, so that the zeros after Clear prove a reset
    // and not just the starting state.
    ASSERT_EQ(freim->SetType(128), S_OK);
    ASSERT_EQ(freim->SetDateTimeCreate(46000.0), S_OK);

    EXPECT_TRUE(freim->Clear());

    EXPECT_EQ(freim->Id(), 0);
    EXPECT_EQ(freim->Type(), 0);
    EXPECT_EQ(freim->DateTimeCreate(), 0.0);
    EXPECT_FALSE(freim->Source());
    // Only the test's own pointer is left, so Clear released the frame's reference.
    EXPECT_EQ(source->RefCount(), 1u);
    EXPECT_EQ(freim->Name(), u"Отчёт");
    EXPECT_EQ(freim->Title(), u"Квартальный отчёт");
    EXPECT_EQ(freim->Description(), u"до пятницы");
}

TEST(TAIFreimNamed, AnswersAsAFrameOnItsInterface)
{
    const auto freim = TAIFreimNamed::Create(nullptr, -42);
    const ComPtr<IAIFreim> asInterface = freim.As<IAIFreim>();
    ASSERT_TRUE(asInterface);
    std::u16string id;
    EXPECT_EQ(asInterface->GetId(&id), S_OK);
    // The interface gives the identifier as decimal text, sign included.
    EXPECT_EQ(id, u"-42");
}

} // namespace
