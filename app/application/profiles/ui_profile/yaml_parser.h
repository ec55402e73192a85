#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/services/storage/asset_loader.h"
#include "domain/profiles/ui_profile/dto/ui_profile_dto.h"

namespace halvex {

// Reads a UI profile document with its imports into transfer records. An external document gets
// the delivered-assets loader as fallback: its imports are looked for there when they fail.
class YamlParser {
public:
  YamlParser(std::shared_ptr<const files::AssetLoader> loader,
             std::shared_ptr<const files::AssetLoader> fallbackLoader = nullptr)
      : loader_(std::move(loader)), fallbackLoader_(std::move(fallbackLoader)) {}

  QCoro::Task<UiProfileDto> read(std::string path, std::string fallbackPath);
  // The document as merged plain map, before it is read into records.
  QCoro::Task<PlainValue> readMerged(std::string path, std::string fallbackPath);

private:
  std::shared_ptr<const files::AssetLoader> loader_;
  std::shared_ptr<const files::AssetLoader> fallbackLoader_;
};

}  // namespace halvex
