// Controls that are driven from outside their own form. A form takes its own off both lists when
// it closes.
#pragma once

namespace kiv {

class CVentanaControl;
class Ticker;

// A live control is redisplayed whenever any form is.
void Add_Live_Control(CVentanaControl& control);
void Remove_Live_Control(CVentanaControl& control);
void Refresh_Live_Controls();

// The factory registers every ticker. They advance between statements too.
void Register_Ticker(Ticker& ticker);
void Unregister_Ticker(CVentanaControl& ticker);
void Refresh_All_Tickers();

}  // namespace kiv
