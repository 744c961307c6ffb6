#pragma once

namespace kiv {

// Lets forms build their tickers.
void Install_Tickers();

}  // namespace kiv
