// The button of a station object, found by name in a real record store.
#include "SharedSourceFiles/ButtonOfObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "qzlib/error.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "testsupport/support.h"

namespace {

// Gives each test a store of its own in a temporary folder. The folder is a member, so it outlives
// TearDown and the store is closed before the folder object is destroyed.
class ButtonOfObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(temp_.path().string());
    // The dictionary has to be in the folder before the store files are opened there.
    recstore::PrepareStoreDictionary(temp_.path());
    recstore::OpenStoreFiles(temp_.path(), true);
  }
  void TearDown() override { recstore::Close(); }

  // Object and Button call this right after CreateRecord and rely on the new record being the
  // current one.
  static recstore::DbAddr Current() {
    recstore::DbAddr a = 0;
    EXPECT_EQ(recstore::GetCurrentRecord(&a), recstore::kOk);
    return a;
  }
  static recstore::DbAddr Object(const char* name) {
    recstore::ObjRec r{};
    // At most the field's size is copied, so a name that fills the field is stored without a NUL.
    std::memcpy(r.OBJNAME, name, std::min(std::strlen(name), sizeof r.OBJNAME));
    EXPECT_EQ(recstore::CreateRecord(r), recstore::kOk);
    return Current();
  }
  static recstore::DbAddr Button(const char* name, int16_t x, int16_t y) {
    recstore::ButtonRec r{};
    std::memcpy(r.BUTTON_NAME, name, std::min(std::strlen(name), sizeof r.BUTTON_NAME));
    r.BUTTON_X = x;
    r.BUTTON_Y = y;
    EXPECT_EQ(recstore::CreateRecord(r), recstore::kOk);
    return Current();
  }

  testsupport::TempFolder temp_{"buttonofobject"};
};

TEST_F(ButtonOfObjectTest, TheLeftmostThenTopmostButtonOfTheNameIsKept) {
  const recstore::DbAddr signal = Object("Ч1");
  const recstore::DbAddr route = Object("^МН1");
  const recstore::DbAddr lonely = Object("Н2");
  const recstore::DbAddr corner = Object("М3");
  Button("=Ч1", 40, 10);
  const recstore::DbAddr left = Button("=Ч1", 20, 30);
  Button("=Ч1", 20, 31);
  Button("=Ч10", 1, 1);  // a longer name sorts behind and is not the same
  Button("Ч1", 0, 0);    // the object's own name is not its button
  const recstore::DbAddr own = Button("^МН1", 5, 5);
  // Neither coordinate is below the starting 32767, so nothing is kept and the lookup of this
  // object gives 0.
  Button("=М3", 32767, 32767);  // no coordinate below the start

  EXPECT_EQ(ButtonOfObject(signal), left);
  EXPECT_EQ(Current(), left) << "the button is the current record";
  EXPECT_EQ(ButtonOfObject(route), own) << "a name with ^ is the button's own";
  EXPECT_EQ(ButtonOfObject(lonely), 0u);
  EXPECT_EQ(ButtonOfObject(corner), 0u);
  EXPECT_EQ(ButtonOfObject(0), 0u) << "no object";
}

TEST_F(ButtonOfObjectTest, ATwelveCharacterNameFillsTheWholeButtonName) {
  // With "=" in front the name has 13 characters. The lookup must compare them all without
  // counting on a closing NUL in the record.
  const recstore::DbAddr object = Object("ABCDEFGHIJKL");
  const recstore::DbAddr button = Button("=ABCDEFGHIJKL", 1, 1);
  EXPECT_EQ(ButtonOfObject(object), button);
}

}  // namespace
