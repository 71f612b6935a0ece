#include <gtest/gtest.h>

#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/protocol_cases.h"

namespace kestrova::receiver::testing {

void PrintTo(const ProtocolCase& c, std::ostream* out) { *out << c.name; }

namespace {

class ProtocolOverHttp1 : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolOverHttp1, Answers) {
  Http1Transport transport;
  run_protocol_case(transport, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, ProtocolOverHttp1, ::testing::ValuesIn(protocol_cases()),
                         [](const ::testing::TestParamInfo<ProtocolCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrova::receiver::testing
