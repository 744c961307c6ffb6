#pragma once

namespace kiv {

// Lets controls play their effects, and registers the statement EFECTO.
void Install_Effects();

}  // namespace kiv
