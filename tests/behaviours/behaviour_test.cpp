// The behaviour model: bev_N naming from the process-wide counter, the type
// table, the per-element registry and the settings of the constraint
// behaviours (conversion failures and key matching).
//
// TBehaviour::resetCounter is a test-only hook: every test that looks at
// names starts the counter at 0 again.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "behaviours/actions.h"
#include "behaviours/behaviour.h"
#include "behaviours/constraints.h"
#include "builder/movie.h"
#include "common/log.h"

namespace {

// Records every make; throws on demand.
class TRecordingBehaviour : public TBehaviour {
 public:
  explicit TRecordingBehaviour(std::vector<std::string>& calls, bool fail = false) : calls_(calls), fail_(fail) {}
  void make(const std::string& elementName, uint8_t order, const std::string& value, TFlashMovie&) override {
    calls_.push_back(getName() + ":" + elementName + ":" + std::to_string(order) + ":" + value);
    if (fail_) throw std::runtime_error("broken behaviour");
  }

 private:
  std::vector<std::string>& calls_;
  bool fail_;
};

class BehaviourModel : public ::testing::Test {
 protected:
  void SetUp() override {
    TBehaviour::resetCounter();
    TWarnErrorLog::getInstance().clear();
  }
  void TearDown() override { TWarnErrorLog::getInstance().clear(); }

  TFlashMovie movie_{0, 0, 800, 600, 12, true};
};

TEST_F(BehaviourModel, NamesCountUpWhateverTheClass) {
  auto a = TBehaviourFactory::create("nogo");
  auto b = TBehaviourFactory::create("sync");
  std::vector<std::string> calls;
  TRecordingBehaviour c(calls);
  EXPECT_EQ(a->getName(), "bev_0");
  EXPECT_EQ(b->getName(), "bev_1");
  EXPECT_EQ(c.getName(), "bev_2");
  EXPECT_EQ(TBehaviour::peekCounter(), 3);

  // Types that make nothing use no number.
  EXPECT_EQ(TBehaviourFactory::create("teleport"), nullptr);
  EXPECT_EQ(TBehaviourFactory::create("sync")->getName(), "bev_3");
}

TEST_F(BehaviourModel, TypeTableIgnoresCase) {
  struct TTypeCase {
    const char* type;
    std::function<bool(TBehaviour*)> isExpectedClass;
  };
  const auto is = [](auto* sample) {
    using T = std::remove_pointer_t<decltype(sample)>;
    return [](TBehaviour* b) { return dynamic_cast<T*>(b) != nullptr; };
  };
  const std::vector<TTypeCase> cases = {
      {"dragrestrict", is(static_cast<TBevDragRestrict*>(nullptr))},
      {"DragRestrict", is(static_cast<TBevDragRestrict*>(nullptr))},
      {"Sync", is(static_cast<TBevSync*>(nullptr))},
      {"SYNC", is(static_cast<TBevSync*>(nullptr))},
      {"container", is(static_cast<TBevGroup*>(nullptr))},
      {"Bulldozer", is(static_cast<TBevPush*>(nullptr))},
      {"NoGo", is(static_cast<TBevWall*>(nullptr))},
      {"UserContains", is(static_cast<TBevContainEvent*>(nullptr))},
      {"ARRANGE", is(static_cast<TBevArrangeTask*>(nullptr))},
  };
  for (const TTypeCase& c : cases) {
    std::unique_ptr<TBehaviour> b = TBehaviourFactory::create(c.type);
    ASSERT_NE(b, nullptr) << c.type;
    EXPECT_TRUE(c.isExpectedClass(b.get())) << c.type;
    EXPECT_TRUE(TBehaviourFactory::isKnownType(c.type));
  }
  // The switch kinds are covered with their own tests; names that are no type at all.
  for (const char* unknown : {"", " sync", "sync ", "drag", "Restriction"}) {
    EXPECT_FALSE(TBehaviourFactory::isKnownType(unknown)) << '"' << unknown << '"';
    EXPECT_EQ(TBehaviourFactory::create(unknown), nullptr);
  }
}

TEST_F(BehaviourModel, MasterAndOrder) {
  TBevGroup group;
  EXPECT_EQ(group.getMaster(), "");
  EXPECT_EQ(group.getOrder(), 0);
  group.setMaster("IntroBox1");
  group.setOrder(3);
  group.setProperty("anything", "ignored");
  EXPECT_EQ(group.getMaster(), "IntroBox1");
  EXPECT_EQ(group.getOrder(), 3);
}

TEST_F(BehaviourModel, RegistryMakesInOrderAndSwallowsFailures) {
  std::vector<std::string> calls;
  TRecordingBehaviour first(calls);
  TRecordingBehaviour broken(calls, true);
  TRecordingBehaviour last(calls);

  TBevProperty registry;
  EXPECT_EQ(registry.count(), 0);
  registry.makeBehaviours("IntroBox1", movie_);  // nothing attached: nothing happens
  EXPECT_TRUE(calls.empty());

  registry.addBehaviour(nullptr);
  registry.addBehaviour(std::make_unique<TBevElement>(nullptr, 1, "no behaviour"));
  EXPECT_EQ(registry.count(), 0);

  registry.addBehaviour(std::make_unique<TBevElement>(&first, 1, "a"));
  registry.addBehaviour(std::make_unique<TBevElement>(&broken, 2, "b"));
  registry.addBehaviour(std::make_unique<TBevElement>(&last, 255, ""));
  registry.addBehaviour(std::make_unique<TBevElement>(&first, 4, "again"));
  ASSERT_EQ(registry.count(), 4);
  EXPECT_EQ(registry.item(2).getBehaviour(), &last);

  registry.makeBehaviours("IntroBox1", movie_);
  EXPECT_EQ(calls, (std::vector<std::string>{"bev_0:IntroBox1:1:a", "bev_1:IntroBox1:2:b", "bev_2:IntroBox1:255:",
                                             "bev_0:IntroBox1:4:again"}));
  EXPECT_TRUE(TWarnErrorLog::getInstance().entries().empty());
}

TEST_F(BehaviourModel, StoreKeepsBehavioursForTheRun) {
  TBehaviourStore& store = TBehaviourStore::getInstance();
  const size_t before = store.count();
  EXPECT_EQ(store.keep(nullptr), nullptr);
  TBehaviour* kept = store.keep(TBehaviourFactory::create("nogo"));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->getName(), "bev_0");
  EXPECT_EQ(store.count(), before + 1);
}

// Settings: keys in any case (not trimmed, except the containment event's);
// a value that does not convert is logged and leaves the field alone.
TEST_F(BehaviourModel, ConstraintSettings) {
  struct TSettingCase {
    std::function<std::unique_ptr<TBehaviour>()> make;
    std::vector<std::pair<std::string, std::string>> sets;
    std::function<std::string(const TBehaviour&)> read;
    std::string expected;
    int logLines;
  };
  const auto sync = [] { return std::make_unique<TBevSync>(); };
  const auto restrict = [] { return std::make_unique<TBevDragRestrict>(); };
  const auto syncFields = [](const TBehaviour& b) {
    const auto& s = dynamic_cast<const TBevSync&>(b);
    return std::to_string(s.getRotation()) + " " + std::to_string(s.getAcceleration()) + " " +
           std::to_string(s.getDelay()) + " " + (s.getSynchronizeBoth() ? "both" : "one");
  };
  const auto restrictFields = [](const TBehaviour& b) {
    const auto& r = dynamic_cast<const TBevDragRestrict&>(b);
    return r.getStatements() + " " + std::to_string(r.getPathRotation());
  };
  const std::vector<TSettingCase> cases = {
      {sync, {{"Rotation", "45"}, {"Acceleration", "2"}, {"Delay", "10"}, {"Synchronize both", "true"}}, syncFields,
       "45 2 10 both", 0},
      {sync, {{"ROTATION", "-5"}, {"delay", "7"}, {"synchronize BOTH", "1"}}, syncFields, "-5 0 7 both", 0},
      {sync, {{"Rotation", "45"}, {"Rotation", "4.5"}, {"Synchronize both", "ja"}}, syncFields, "45 0 0 one", 2},
      {sync, {{" Rotation", "45"}, {"Speed", "9"}}, syncFields, "0 0 0 one", 0},
      {restrict, {{"Statements", "Vertical"}, {"PathRotation", "30"}}, restrictFields, "Vertical 30", 0},
      {restrict, {{"statements", "vertical"}, {"PATHROTATION", "x"}}, restrictFields, "vertical 0", 1},
      {[] { return std::make_unique<TBevContainEvent>(); },
       {{" actionList\t", "bev_9"}},
       [](const TBehaviour& b) { return b.getMaster(); },
       "bev_9",
       0},
      {[] { return std::make_unique<TBevWall>(); },
       {{"Rotation", "45"}},
       [](const TBehaviour& b) { return b.getMaster(); },
       "",
       0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    TWarnErrorLog::getInstance().clear();
    std::unique_ptr<TBehaviour> b = cases[i].make();
    for (const auto& [key, value] : cases[i].sets) b->setProperty(key, value);
    EXPECT_EQ(cases[i].read(*b), cases[i].expected);
    EXPECT_EQ(TWarnErrorLog::getInstance().entries().size(), static_cast<size_t>(cases[i].logLines));
  }
  TWarnErrorLog::getInstance().clear();
  TBevSync s;
  s.setProperty("Delay", "soon");
  ASSERT_EQ(TWarnErrorLog::getInstance().entries().size(), 1u);
  EXPECT_EQ(TWarnErrorLog::getInstance().entries()[0].message,
            "Konvertierung von key(Delay)= value(soon) fehlgeschlagen");
}

}  // namespace
