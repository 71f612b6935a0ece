/*
 * Runs every case of the shared protocol table once over an HTTP/1 transport and once over an
 * HTTP/2 transport, so both transports must give the same answers. Each test instance is named
 * after its case.
 */
#include <gtest/gtest.h>

#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/http2_client.h"
#include "commands/receiver/testing/protocol_cases.h"

namespace kestrova::receiver::testing_support {

void PrintTo(const ProtocolCase& c, std::ostream* out) { *out << c.name; }

namespace {

// The case's own name becomes the gtest instance name, so names in the table must be unique and
// use only letters, digits and underscores.
std::string case_name(const ::testing::TestParamInfo<ProtocolCase>& info) { return info.param.name; }

class ProtocolOverHttp1 : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolOverHttp1, Answers) {
  Http1Transport transport;
  run_protocol_case(transport, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, ProtocolOverHttp1, ::testing::ValuesIn(protocol_cases()), case_name);

// The same table over HTTP/2 with prior knowledge: every answer must be the same.
class ProtocolOverHttp2 : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolOverHttp2, Answers) {
  Http2Transport transport;
  run_protocol_case(transport, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, ProtocolOverHttp2, ::testing::ValuesIn(protocol_cases()), case_name);

}  // namespace
}  // namespace kestrova::receiver::testing_support
