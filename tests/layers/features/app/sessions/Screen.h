// A screen of the feature.
#pragma once
