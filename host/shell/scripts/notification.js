// The page's web-notification object is replaced here once the notification facility lands.
