#pragma once
// Local date and time as the sign's clock shows it.
struct LocalDateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// The computer's local date and time now, to the second (a leap second
// shows as :59).
LocalDateTime LocalTimeNow();
