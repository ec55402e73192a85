#pragma once
#include <memory>

#include "application/device_data/device_data_job_repository.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_dao.h"
#include "shared/ioc/service_provider.h"

namespace halvex::data_access {

using device_data::CleanedRequests;
using device_data::CloudUserIdentity;
using device_data::DeviceDataRequest;
using device_data::DeviceNetworkRequest;
using device_data::LoadedRequests;
using device_data::QueuedRequestRepository;

// Between queued requests and their stored rows.
namespace DeviceDataRequestMapper {
DeviceSampleRequestRow toEntity(const DeviceDataRequest& request);
// The sample's send time becomes now; fails for content that does not read back.
DeviceDataRequest fromJoinTableData(const JobView<DeviceSampleRequestRow>& view);
}  // namespace DeviceDataRequestMapper

namespace DeviceNetworkRequestMapper {
DeviceNetworkJobRow toEntity(const DeviceNetworkRequest& request);
DeviceNetworkRequest fromJoinTableData(const JobView<DeviceNetworkJobRow>& view);
}  // namespace DeviceNetworkRequestMapper

template <typename Request, typename Row>
class QueuedRequestRepositoryImpl final : public QueuedRequestRepository<Request> {
public:
  QueuedRequestRepositoryImpl(std::shared_ptr<DeviceDataJobDao<Row>> dao, logging::LoggerPtr logger = nullptr);
  QCoro::Task<CloudJob> store(Request request, std::optional<CloudUserIdentity> user) override;
  QCoro::Task<LoadedRequests<Request>> loadUnsent(std::optional<CloudUserIdentity> user) override;
  QCoro::Task<CleanedRequests<Request>> cleanup() override;

private:
  std::shared_ptr<DeviceDataJobDao<Row>> dao_;
  logging::LoggerPtr logger_;
};

using DeviceDataJobRepositoryImpl = QueuedRequestRepositoryImpl<DeviceDataRequest, DeviceSampleRequestRow>;
using DeviceNetworkJobRepositoryImpl = QueuedRequestRepositoryImpl<DeviceNetworkRequest, DeviceNetworkJobRow>;

// The two device-data queues and the job outcome writer, on the process-wide database.
void addDeviceDataJobRepositories(ioc::ServiceCollection& services);

}  // namespace halvex::data_access
