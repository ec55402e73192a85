/*
 * Checks which variables JavascriptContextFactory derives from a device configuration, a user and
 * the mode flags. The tests share one configuration holding a number, a text and a serial number,
 * and look variables up by name in the resulting sets. The last test goes on to run a rule on such
 * a context, which shows that the values can be read and written by a script.
 */
#include <gtest/gtest.h>

#include "application/javascript/javascript_context_factory.h"
#include "application/javascript/javascript_executor.h"
#include "device_communication/device/device_metadata_kinds.h"

namespace halvex {
namespace {

// Gives nullopt for an absent name, which differs from a variable that is present with an empty
// value.
std::optional<ScriptValue> valueOf(const JavascriptVariableSet& set, const std::string& name) {
  for (const auto& v : set)
    if (v.name == name) return v.value;
  return std::nullopt;
}

class JavascriptContextFactoryTest : public ::testing::Test {
protected:
  DeviceProperty setpoint{.name = "Setpoint", .propertyAccessMode = PropertyAccessMode::qvTunnel};
  DeviceProperty label{.name = "Label", .type = PropertyType::string};
  DeviceProperty serial{.name = "DeviceQvSerialNumber", .type = PropertyType::serial};
  SerialNumber number = SerialNumber::fromString("01234-05678-123-045");
  // Built from the members above, so it must stay declared after them: members are initialized in
  // declaration order.
  DeviceConfiguration configuration{
      std::make_shared<NoDeviceMetadata>(),
      std::make_shared<const DeviceProfile>("P", std::vector<DeviceProperty>{setpoint, label, serial}, false,
                                            std::vector<BrokeredSlave>{}, DeviceProfileOrigin::assets, DataProfile{}),
      PhysicalChannel::servicePlug,
      PropertyToValueMap{{setpoint, NumberPropertyValue{21.5}}, {label, StringPropertyValue{"Room 4"}}, {serial, SerialNumberPropertyValue{number}}}};
  JsUserIdentity user{"user-1", "jane@example.com", {"ADMIN", "SERVICE"}};
};

TEST_F(JavascriptContextFactoryTest, DisplayValueOnlyWhereTheRuleJudgesOne) {
  // A display rule produces the display value itself, so DISPLAY_VALUE must be absent and not
  // merely null. The roles arrive as one text, joined by a comma without a blank.
  auto display = JavascriptContextFactory::createForGetDisplayValue(configuration, {"Setpoint"}, true, false, user);
  ASSERT_TRUE(display);
  EXPECT_FALSE(valueOf(display->variableDefinitions(), "DISPLAY_VALUE"));
  EXPECT_EQ(valueOf(display->globalVariables(), "HALVEX_ID_ROLES"), ScriptValue("ADMIN,SERVICE"));
  EXPECT_EQ(valueOf(display->globalVariables(), "IS_DEBUG_MODE_ACTIVE"), ScriptValue(true));

  // With no user the identity variables are still defined, as empty text, so a rule can read them
  // without a reference error.
  auto set = JavascriptContextFactory::createForSetDeviceValues(configuration, ScriptValue("23"), {"Setpoint"}, false, true, std::nullopt);
  ASSERT_TRUE(set);
  EXPECT_EQ(valueOf(set->variableDefinitions(), "DISPLAY_VALUE"), ScriptValue("23"));
  EXPECT_EQ(valueOf(set->globalVariables(), "HALVEX_ID_EMAIL"), ScriptValue(""));

  auto health = JavascriptContextFactory::createForGetHealthStatus(configuration, false, true, {"Label"}, ScriptValue(3.5), user);
  ASSERT_TRUE(health);
  EXPECT_EQ(valueOf(health->variableDefinitions(), "DISPLAY_VALUE"), ScriptValue(3.5));
  // Just the requested data point is injected; Setpoint and the serial number stay out although
  // the configuration has values for them.
  EXPECT_EQ(health->devicePropertyVariables(), (JavascriptVariableSet{{"Label", "Room 4"}}));
}

TEST_F(JavascriptContextFactoryTest, AMissingInputDataPointGivesNoContext) {
  // One unknown name is enough to get no context, even though Setpoint alone would give one.
  EXPECT_FALSE(JavascriptContextFactory::createForGetDisplayValue(configuration, {"Setpoint", "Absent"}, false, true, user));
}

TEST_F(JavascriptContextFactoryTest, AllValuesBecomeVariablesAndASetRuleReadsThemBack) {
  auto all = JavascriptContextFactory::createWithAllExecutionVariables(configuration, false, true, user);
  // The serial number is passed as its dashed text, and the number keeps its fraction.
  EXPECT_EQ(all.devicePropertyVariables(), (JavascriptVariableSet{{"Setpoint", 21.5}, {"Label", "Room 4"},
                                                                  {"DeviceQvSerialNumber", "01234-05678-123-045"}}));

  auto context = JavascriptContextFactory::createForSetDeviceValues(configuration, ScriptValue("30"), {"Setpoint", "Label"}, false,
                                                                    true, user);
  JavaScriptExecutor executor;
  // DISPLAY_VALUE is the text "30", so Number() gives 30 and half of it comes back as the integer
  // 15, replacing 21.5. Label grows from "Room 4" to "Room 4 (user-1)".
  auto result = executor.executeWithSideEffects({"Setpoint = Number(DISPLAY_VALUE) / 2; Label = Label + ' (' + HALVEX_USER_ID + ')';"}, *context);
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(*result.value(), (JavascriptVariableSet{{"Setpoint", int64_t{15}}, {"Label", "Room 4 (user-1)"}}));
}

}  // namespace
}  // namespace halvex
