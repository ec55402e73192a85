#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/profiles/ui_profile/section.h"
#include "domain/profiles/ui_profile/translated_string.h"
#include "domain/profiles/ui_profile/ui_profile_configurations.h"

namespace halvex {

// The string table of one profile: the first entry of a name wins.
class TranslatedStringAdapter {
public:
  TranslatedStringAdapter() = default;
  explicit TranslatedStringAdapter(std::vector<TranslatedString> strings) : strings_(std::move(strings)) {}

  // Throws InvalidProfileException "Translated string with name "X" not found".
  const TranslatedString& fromLabel(const std::string& name) const;
  // A label reference (name set, English empty) resolves by name; an inline text maps as it is.
  TranslatedString fromDto(const TranslatedStringDto& dto) const;
  std::optional<TranslatedString> fromNullableDto(const std::optional<TranslatedStringDto>& dto) const;
  const std::vector<TranslatedString>& strings() const { return strings_; }

private:
  std::vector<TranslatedString> strings_;
};
using TranslatedStringAdapterPtr = std::shared_ptr<const TranslatedStringAdapter>;

enum class DemoModeFamily { air, water, sensors };
const std::vector<std::string>& demoModeFamilyWords();  // "Air", "Water", "Sensors"

// A group of parameters of a panel, shown when its rule allows.
struct DatapointGroup {
  std::optional<std::string> isVisible;
  std::vector<DisplayParameter> parameters;
};

// The device-data panel: key values, the device image rule and the data sections.
struct DataWidget {
  std::vector<DisplayParameter> kpiDatapoints;
  JavascriptFunctionData getDeviceImage;
  std::vector<Section> deviceDataSections;
};
struct HealthWidget {
  Section section;
  const std::vector<DisplayParameter>& parameters() const { return section.parameters; }
};
struct EnergyWidget {
  std::vector<DatapointGroup> datapointGroups;
  std::vector<DisplayParameter> parameters() const;
};
struct FeaturesWidget {
  std::vector<Section> sections;
  std::vector<DisplayParameter> parameters() const;
};

// What the program shows and offers for one device type.
class UiProfile {
public:
  struct Fields {
    std::string name;
    std::string formatVersion;
    std::string deviceDescription;
    TranslatedStringAdapterPtr translatedStringAdapter = std::make_shared<TranslatedStringAdapter>();
    DemoModeFamily demoModeFamily = DemoModeFamily::air;
    bool demoModeDefault = false;
    bool qvLoginSupport = true;
    bool iOSdirectNFCsupport = true;
    std::vector<DisplayParameter> parameters;
    std::shared_ptr<const DataWidget> dataWidget = std::make_shared<DataWidget>();
    std::shared_ptr<const HealthWidget> healthWidget;
    std::shared_ptr<const EnergyWidget> energyWidget;
    std::shared_ptr<const FeaturesWidget> featuresWidget;
    UiProfileConfigurations configurations;
    bool isGenerated = false;
    bool isExternal = false;
  };

  UiProfile() = default;
  explicit UiProfile(Fields fields) : f_(std::move(fields)) {}

  const std::string& name() const { return f_.name; }
  const std::string& formatVersion() const { return f_.formatVersion; }
  const std::string& deviceDescription() const { return f_.deviceDescription; }
  const TranslatedStringAdapter& translatedStringAdapter() const { return *f_.translatedStringAdapter; }
  DemoModeFamily demoModeFamily() const { return f_.demoModeFamily; }
  bool demoModeDefault() const { return f_.demoModeDefault; }
  bool qvLoginSupport() const { return f_.qvLoginSupport; }
  bool iOSdirectNFCsupport() const { return f_.iOSdirectNFCsupport; }
  const std::vector<DisplayParameter>& parameters() const { return f_.parameters; }
  const DataWidget& dataWidget() const { return *f_.dataWidget; }
  const HealthWidget* healthWidget() const { return f_.healthWidget.get(); }
  const EnergyWidget* energyWidget() const { return f_.energyWidget.get(); }
  const FeaturesWidget* featuresWidget() const { return f_.featuresWidget.get(); }
  const UiProfileConfigurations& configurations() const { return f_.configurations; }
  bool isGenerated() const { return f_.isGenerated; }
  bool isExternal() const { return f_.isExternal; }

  // Every section the panels and workflow configurations show, in a fixed order; nothing merged.
  std::vector<Section> allSections() const;

  UiProfile copyWith(std::optional<std::string> name, std::optional<std::string> deviceDescription,
                     std::optional<bool> isExternal) const;

  // Texts, flags and configurations by value; the string table and the panels by identity.
  bool operator==(const UiProfile& other) const;

private:
  Fields f_;
};

}  // namespace halvex
