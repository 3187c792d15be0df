#include "calc/failure_site.h"

namespace vantrelo {

// The main module's code stands at one segment; each call that can fail
// returns to an offset of its own, in the order of the calculator's steps.
namespace {
constexpr std::uint16_t mainModuleSegment = 0x0D8C;
}

FailurePlace failurePlaceOf(FailureSite site) {
    switch (site) {
        case FailureSite::readA: return {mainModuleSegment, 0x0046};
        case FailureSite::readB: return {mainModuleSegment, 0x005F};
        case FailureSite::readC: return {mainModuleSegment, 0x0078};
        case FailureSite::logarithm: return {mainModuleSegment, 0x00A1};
        case FailureSite::thetaProduct: return {mainModuleSegment, 0x00B0};
        case FailureSite::power: return {mainModuleSegment, 0x00C6};
        case FailureSite::cosine: return {mainModuleSegment, 0x014B};
    }
    return {mainModuleSegment, 0};
}

}  // namespace vantrelo
