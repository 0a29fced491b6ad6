// What a user turned into a link to a folder of theirs (or a file) in the Start menu: the remover
// leaves the link alone, and with it what it points to, takes off the rest and says what it left.

#include "tests/e2e/RemoverScenario.h"
#include "tests/support/VictimFolder.h"

namespace {
struct MenuLinkCase {
    const char* name;
    int kept;  // which folders the end box names: 1 the title's menu folder, 2 the demo's, 4 the group
};

class MenuLink : public RemoverScenario, public testing::WithParamInterface<MenuLinkCase> {
protected:
    void TearDown() override {
        EXPECT_TRUE(victim.Unlink());
        RemoverScenario::TearDown();
        EXPECT_TRUE(victim.Untouched()) << "cleaning up went through a link";
    }

    VictimFolder victim{"C:\\victim"};
};

TEST_P(MenuLink, IsLeftAloneWithWhatItPointsTo) {
    const std::string which = GetParam().name, title = TitleName("Pimlo");
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ASSERT_TRUE(victim.made());
    // What becomes a link, to what in the victim folder (the folder itself when empty), and the
    // user's files there.
    std::string link, target;
    std::vector<std::string> files;
    if (which == "TitleFolder") {
        link = MenuFolder("Pimlo");
        files = {title + ".Lnk"};
    } else if (which == "Shortcut") {
        link = Link("Pimlo");
        target = title + ".Lnk";
        files = {target};
    } else if (which == "DemoFolder") {
        link = menu + "\\Demo";
        files = {"Demo.Lnk"};
    } else {
        link = menu;
        files = {title + "\\" + title + ".Lnk", "Demo\\Demo.Lnk"};
    }
    for (const std::string& file : files) victim.Write(file, "the user's");
    RemoveTree(link);
    ASSERT_TRUE(victim.Link(link, target));

    std::string told = Removed(title) + "\n";
    const int kept = GetParam().kept;
    if (kept & 1) told += "\n" + FilesKept(MenuFolder("Pimlo") + "\\");
    if (kept & 2) told += "\n" + FilesKept(menu + "\\Demo\\");
    if (kept & 4) told += "\n" + FilesKept(menu + "\\");
    EXPECT_EQ(std::vector<std::string>{told}, Remove("Pimlo", true));
    EXPECT_TRUE(victim.Untouched());
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_TRUE(ListIsTrue());
}

INSTANTIATE_TEST_SUITE_P(StartMenu, MenuLink,
                         testing::Values(MenuLinkCase{"TitleFolder", 1}, MenuLinkCase{"Shortcut", 1},
                                         MenuLinkCase{"DemoFolder", 2}, MenuLinkCase{"Group", 1 | 4}),
                         [](const testing::TestParamInfo<MenuLinkCase>& info) { return std::string(info.param.name); });
}  // namespace
