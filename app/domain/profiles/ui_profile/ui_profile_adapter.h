#pragma once
#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/ui_profile/dto/ui_profile_dto.h"
#include "domain/profiles/ui_profile/ui_profile.h"

namespace halvex {

// Transfer records to domain records: labels resolve through the string table, parameter names
// through the parameter list. Throws InvalidProfileException for an unknown label or name.
namespace UiProfileAdapter {
UiProfile toUiProfile(const UiProfileDto& dto, const DeviceProfile& deviceProfile);
}

namespace DisplayParameterAdapter {
DisplayParameter toDisplayParameter(const DisplayParameterDto& dto, const DeviceProfile& deviceProfile,
                                    const TranslatedStringAdapter& strings);
}

namespace SectionAdapter {
Section toSection(const SectionDto& dto, const DisplayParameterRepository& parameters,
                  const TranslatedStringAdapter& strings);
std::vector<Section> toSections(const std::vector<SectionDto>& dtos, const DisplayParameterRepository& parameters,
                                const TranslatedStringAdapter& strings);
}

namespace DatapointGroupAdapter {
DatapointGroup toDatapointGroup(const DatapointGroupDto& dto, const DisplayParameterRepository& parameters);
}

// The profile of a device type without a document: every data point as a plain parameter.
namespace DefaultUiProfileGenerator {
UiProfile getDefaultUiProfile(const DeviceProfile& deviceProfile);
DisplayParameter displayParameterFromProperty(const DeviceProperty& property);
}

}  // namespace halvex
