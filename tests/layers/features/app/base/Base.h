// What every folder may use.
#pragma once
