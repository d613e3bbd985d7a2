// Resource ids of the stub, shared by the resource script and the code.
// The resource compiler needs plain #defines; nothing else lives here.
#pragma once

// Dialog templates are named "PROGRESS" and "PASSWORD" in the script.
#define IDC_PROGRESS_LABEL 1019
#define IDC_PROGRESS_ITEM 1020
#define IDC_PROGRESS_BAR 1010
#define IDC_PROGRESS_NOTICE 1021
#define IDC_PASSWORD_EDIT 1022

// The e-mail notification dialog.
#define IDD_EMAIL 135
#define IDC_EMAIL_COPY 1001
#define IDC_EMAIL_PASSWORD 1022
#define IDC_EMAIL_LOGIN_ID 1023
#define IDC_EMAIL_SERVER 1024
#define IDC_EMAIL_ACCOUNT 1026
#define IDC_EMAIL_SERVER_DETAILS 1028
#define IDS_SERVER_NO_ANSWER 159

// The one icon group; the builder patches its single 32x32 32-bit image.
#define IDI_STUB 137

// String table.
#define IDS_CAPTION 140
#define IDS_SMTP_CONNECT_FAILED 141
#define IDS_EMAIL_REQUESTED 150
#define IDS_EMAIL_REQUIRED 151
#define IDS_SKIP 152
#define IDS_CANCEL 153
#define IDS_EMAIL_REQUESTED_TEXT 154
#define IDS_EMAIL_REQUIRED_TEXT 155
#define IDS_SERVER_DETAILS 156
#define IDS_HIDE_SERVER_DETAILS 157
#define IDS_SERVER_NOT_FOUND 158
#define IDS_REQUIRED_EMAIL_FAILED 160
#define IDS_EMAIL_FAILED_PROCEEDING 161
#define IDS_EMAIL_FAILED 162
#define IDS_TOKEN_SEA_FOLDER 210
#define IDS_TOKEN_DESKTOP 211
#define IDS_TOKEN_TEMP 212
#define IDS_ALREADY_EXISTS 300
#define IDS_EXCEPTION 301
#define IDS_NOT_ENOUGH_MEMORY 302
#define IDS_NOT_EXPANDED 303
#define IDS_EMAIL_ERROR_CAPTION 304
#define IDS_ACCOUNT_MANAGER_KEY 400
#define IDS_SMTP_EMAIL_ADDRESS 401
#define IDS_SMTP_SERVER 402
#define IDS_SMTP_DISPLAY_NAME 403
#define IDS_SMTP_EMAIL_ADDRESS_2 404
